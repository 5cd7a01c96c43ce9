// SPDX-License-Identifier: MIT
// Opening a host file of a drive so that no link can lead the open out of the drive, whenever
// that link was put there: listings leave out links that lead outside, but a folder or a file
// may be swapped for such a link after it was listed. The check is made at open time.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::dos {

// Opens `host`, a path under the drive's canonical root folder `root`, with open(2)'s `flags`
// and `mode`, and returns the descriptor, or -1 with errno set (EACCES for a place outside the
// drive). The kernel resolves the path beneath the root (openat2 with RESOLVE_BENEATH); where
// it cannot (an older kernel, an absolute link), the object reached is checked to lie inside
// the root before anything is written to it. O_TRUNC takes effect only after the check.
int OpenInside(const std::string& root, const std::string& host, int flags, mode_t mode);
// The same beneath `root_fd`, the root folder held open (O_PATH) by the caller, which saves
// opening it for every call; with -1 (none could be held) the root is opened for the call.
int OpenInside(int root_fd, const std::string& root, const std::string& host, int flags,
               mode_t mode);

// A folder of the drive held open after the same check, for the calls that make, remove or
// rename an entry in it (mkdirat, unlinkat, renameat): a link swapped in for the folder, or
// for one above it, cannot carry the change out of the drive. fd() is -1 when the folder is
// missing or lies outside.
class InsideFolder {
 public:
  // `root_fd` as for OpenInside.
  InsideFolder(int root_fd, const std::string& root, const std::string& folder);
  InsideFolder(const InsideFolder&) = delete;
  InsideFolder& operator=(const InsideFolder&) = delete;
  ~InsideFolder();
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace platform::dos
