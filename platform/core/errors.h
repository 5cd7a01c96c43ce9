// SPDX-License-Identifier: MIT
// The two kinds of failure codes of the machine: DOS error codes from its file services, and
// the run-time error codes that the program's language run time raises into the error trap.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

namespace doserr {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kInvalidDrive = 15;
constexpr int kRemoveCurrentDirectory = 16;
constexpr int kNotSameDevice = 17;
constexpr int kNoMoreFiles = 18;
constexpr int kWriteProtect = 19;
constexpr int kWriteFault = 29;
constexpr int kGeneralFailure = 31;
constexpr int kDiskFull = 61;
constexpr int kNotReady = 71;
constexpr int kFileExists = 80;

// A fault of the medium itself (not ready, write-protected, failing), the one kind that DOS's
// critical question (Abort, Retry, Fail?) is asked about: whoever meets the failed call has
// nothing more to tell, and a service gives it up whole.
bool Critical(int code);
}  // namespace doserr

// A failed DOS file service: the DOS error code and what it concerned (a DOS path).
class DosError : public std::runtime_error {
 public:
  DosError(int code, std::string subject);
  int code() const { return code_; }
  const std::string& subject() const { return subject_; }

 private:
  int code_;
  std::string subject_;
};

// The DOS error's words ("File not found", "Drive not ready", ...).
std::string_view DosErrorText(int code);

namespace rterr {
constexpr int kIllegalFunctionCall = 5;
constexpr int kFileNotFound = 53;
constexpr int kBadFileMode = 54;
constexpr int kFileAlreadyOpen = 55;
constexpr int kDeviceIoError = 57;
constexpr int kFileAlreadyExists = 58;
constexpr int kDiskFull = 61;
constexpr int kInputPastEnd = 62;
constexpr int kBadFileName = 64;
constexpr int kTooManyFiles = 67;
constexpr int kDeviceUnavailable = 68;
constexpr int kDiskNotReady = 71;
constexpr int kPermissionDenied = 70;
constexpr int kPathFileAccessError = 75;
constexpr int kPathNotFound = 76;
}  // namespace rterr

// A run-time error of the program: the code the error trap acts on, and a detail for the
// final message (which file, what went wrong).
class RunTimeError : public std::runtime_error {
 public:
  explicit RunTimeError(int code, std::string detail = {});
  int code() const { return code_; }
  const std::string& detail() const { return detail_; }

 private:
  int code_;
  std::string detail_;
};

// The run-time error's words ("Illegal function call", "Disk full", ...).
std::string_view RunTimeErrorText(int code);

// The run-time error a DOS error becomes when a file statement of the program fails.
int RunTimeCodeForDos(int dos_code);

}  // namespace platform
