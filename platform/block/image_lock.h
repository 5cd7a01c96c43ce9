// SPDX-License-Identifier: MIT
// The lock on a diskette image file that QEMU takes and honours: an open file description's
// lock (fcntl F_OFD_SETLK) over the whole file, a write lock while the image takes writes, a
// read lock while it does not. mtools takes none; QUELM's drives, the box's writers and
// quelm-drive take it, so that a machine, quelm-drive and an emulator never write one image at
// the same time.
//
// A lock held through one open file description conflicts with a lock through any other, in
// one process too: so the process opens one description for each image file (by device and
// inode) and every holder here shares it, and the drive, the box and the F12 panel of one
// machine never shut each other out.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/core/outcome.h"

namespace platform::block {

// Why an image is refused while another process holds its lock.
inline constexpr std::string_view kImageInUse =
    "is in use by another program (a running machine's drive or an emulator)";

class ImageLock {
 public:
  // Holds the lock on `file` (a link's target), for writing or only for reading, while any
  // holder of the returned lock lives; a holder here that wants to write makes a read lock a
  // write lock. Refused with kImageInUse when another process holds a lock that conflicts, and
  // with the host's words when the file cannot be opened. On a file system that keeps no such
  // locks, the lock is held without locking anything.
  static Outcome<std::shared_ptr<ImageLock>> Take(const std::filesystem::path& file, bool writing);

  ImageLock(int fd, std::pair<dev_t, ino_t> file, bool writing, bool can_write)
      : fd_(fd), file_(file), writing_(writing), can_write_(can_write) {}
  ~ImageLock();
  ImageLock(const ImageLock&) = delete;
  ImageLock& operator=(const ImageLock&) = delete;

 private:
  int fd_;
  std::pair<dev_t, ino_t> file_;
  bool writing_;
  bool can_write_;  // its description was opened for writing: its lock can become a write lock
};

}  // namespace platform::block
