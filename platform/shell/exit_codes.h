// SPDX-License-Identifier: MIT
// The exit codes of the machine's programs and of the interpreter, as a batch file's
// errorlevel sees them. 0 is always "all done"; the README lists them for the user.
#pragma once

namespace platform::shell::exitcode {

inline constexpr int kDone = 0;
// lha a and lha e: 1 to kMostCounted files were not archived or not extracted, the others
// were; kMostCounted stands for that many or more.
inline constexpr int kMostCounted = 200;
inline constexpr int kUsage = 201;          // a command line the program does not take
inline constexpr int kDamaged = 202;        // an archive or a piece that is not whole or not there
inline constexpr int kDiskFull = 203;       // the disk being written filled up
inline constexpr int kNothingFound = 204;   // no file matched, or the member named is not there
inline constexpr int kAbandoned = 205;      // the user gave up at the program's own question
inline constexpr int kTooManyPieces = 206;  // slice: the archive needs more than 99 pieces
inline constexpr int kFailed = 207;         // any other DOS failure (a drive, access denied)
// The interpreter's own code for a line it refused or an internal command that failed.
inline constexpr int kCommandFailed = 1;

// A count of files left out as an exit code.
constexpr int Counted(int files) {
  return files <= 0 ? kDone : files < kMostCounted ? files : kMostCounted;
}
// Whether a code is such a count.
constexpr bool IsCount(int code) { return code > kDone && code <= kMostCounted; }

}  // namespace platform::shell::exitcode
