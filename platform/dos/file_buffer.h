// SPDX-License-Identifier: MIT
// An open host file with the machine's own read-ahead and write-behind buffer, as DOS kept
// its disk buffers: a program's small reads and writes become few large host calls. A file
// opened without buffering (a diskette's, whose space is counted write by write) goes
// straight through.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/dos/moved.h"

namespace platform::dos {

class FileBuffer {
 public:
  FileBuffer(int fd, bool buffered);
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;

  int fd() const { return fd_; }
  // Fewer bytes than asked for only at the end of the file, or on a host error.
  Moved Read(std::span<char> out);
  // Fewer bytes than given when the host disk is full, or on another host error.
  Moved Write(std::span<const char> data);
  // The new position, or -1.
  std::int64_t Seek(std::int64_t offset, int whence);
  // The position as the program sees it.
  std::int64_t Position();
  // Writes out what is pending; false when not all of it reached the disk.
  bool Flush();

 private:
  void DropReadAhead();
  void Prepare();
  void Grow();
  int fd_;
  bool buffered_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t begin_ = 0;  // read-ahead: unread bytes are [begin_, end_)
  std::size_t end_ = 0;
  std::size_t pending_ = 0;  // write-behind: bytes [0, pending_) not yet written
};

}  // namespace platform::dos
