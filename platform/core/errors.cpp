// SPDX-License-Identifier: MIT
#include "platform/core/errors.h"

#include <array>
#include <utility>

namespace platform {
namespace {

struct CodeText {
  int code;
  std::string_view text;
};

constexpr std::array kDosTexts = {
    CodeText{doserr::kFileNotFound, "File not found"},
    CodeText{doserr::kPathNotFound, "Path not found"},
    CodeText{doserr::kTooManyOpenFiles, "Too many open files"},
    CodeText{doserr::kAccessDenied, "Access denied"},
    CodeText{doserr::kInvalidHandle, "Invalid handle"},
    CodeText{doserr::kInvalidDrive, "Invalid drive specification"},
    CodeText{doserr::kRemoveCurrentDirectory, "Attempt to remove current directory"},
    CodeText{doserr::kNotSameDevice, "Not same device"},
    CodeText{doserr::kNoMoreFiles, "No more files"},
    CodeText{doserr::kWriteProtect, "Write protect error"},
    CodeText{doserr::kWriteFault, "Write fault error"},
    CodeText{doserr::kGeneralFailure, "General failure"},
    CodeText{doserr::kDiskFull, "Insufficient disk space"},
    CodeText{doserr::kNotReady, "Drive not ready"},
    CodeText{doserr::kFileExists, "File exists"},
};

constexpr std::array kRunTimeTexts = {
    CodeText{rterr::kIllegalFunctionCall, "Illegal function call"},
    CodeText{rterr::kFileNotFound, "File not found"},
    CodeText{rterr::kBadFileMode, "Bad file mode"},
    CodeText{rterr::kFileAlreadyOpen, "File already open"},
    CodeText{rterr::kDeviceIoError, "Device I/O error"},
    CodeText{rterr::kFileAlreadyExists, "File already exists"},
    CodeText{rterr::kDiskFull, "Disk full"},
    CodeText{rterr::kInputPastEnd, "Input past end of file"},
    CodeText{rterr::kBadFileName, "Bad file name"},
    CodeText{rterr::kTooManyFiles, "Too many files"},
    CodeText{rterr::kDeviceUnavailable, "Device unavailable"},
    CodeText{rterr::kPermissionDenied, "Permission denied"},
    CodeText{rterr::kDiskNotReady, "Disk not ready"},
    CodeText{rterr::kPathFileAccessError, "Path/File access error"},
    CodeText{rterr::kPathNotFound, "Path not found"},
};

// DOS error code -> run-time error code of a failed file statement.
// A write-protected medium is a permission the medium denies; the medium's other faults are
// device I/O errors (the default).
constexpr std::array<std::pair<int, int>, 10> kDosToRunTime = {{
    {doserr::kFileNotFound, rterr::kFileNotFound},
    {doserr::kPathNotFound, rterr::kPathNotFound},
    {doserr::kTooManyOpenFiles, rterr::kTooManyFiles},
    {doserr::kAccessDenied, rterr::kPathFileAccessError},
    {doserr::kInvalidDrive, rterr::kDeviceUnavailable},
    {doserr::kDiskFull, rterr::kDiskFull},
    {doserr::kNotReady, rterr::kDiskNotReady},
    {doserr::kFileExists, rterr::kFileAlreadyExists},
    {doserr::kRemoveCurrentDirectory, rterr::kPathFileAccessError},
    {doserr::kWriteProtect, rterr::kPermissionDenied},
}};

template <std::size_t N>
std::string_view Lookup(const std::array<CodeText, N>& table, int code) {
  for (const auto& entry : table)
    if (entry.code == code) return entry.text;
  return "Unprintable error";
}

std::string Describe(std::string_view words, const std::string& detail) {
  std::string text(words);
  if (!detail.empty()) text += ": " + detail;
  return text;
}

}  // namespace

DosError::DosError(int code, std::string subject)
    : std::runtime_error(Describe(DosErrorText(code), subject)),
      code_(code),
      subject_(std::move(subject)) {}

std::string_view DosErrorText(int code) { return Lookup(kDosTexts, code); }

bool doserr::Critical(int code) {
  return code == kNotReady || code == kWriteProtect || code == kWriteFault ||
         code == kGeneralFailure;
}

RunTimeError::RunTimeError(int code, std::string detail)
    : std::runtime_error(Describe(RunTimeErrorText(code), detail)),
      code_(code),
      detail_(std::move(detail)) {}

std::string_view RunTimeErrorText(int code) { return Lookup(kRunTimeTexts, code); }

int RunTimeCodeForDos(int dos_code) {
  for (const auto& [dos, run_time] : kDosToRunTime)
    if (dos == dos_code) return run_time;
  return rterr::kDeviceIoError;
}

}  // namespace platform
