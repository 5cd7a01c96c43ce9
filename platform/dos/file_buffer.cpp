// SPDX-License-Identifier: MIT
#include "platform/dos/file_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::dos {
namespace {

// A file's buffer starts small and grows as the file is read or written on: a small file costs
// a small buffer, a large one few host calls.
constexpr std::size_t kFirstBytes = 16 * 1024;
constexpr std::size_t kBufferBytes = 256 * 1024;

// The host read, repeated until `size` bytes or the end; -1 on an error.
ssize_t ReadFully(int fd, char* out, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    const ssize_t got = ::read(fd, out + total, size - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(total);
}

// The host write, repeated until done; stops short on a full disk, -1 on another error.
ssize_t WriteFully(int fd, const char* data, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    const ssize_t put = ::write(fd, data + total, size - total);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != ENOSPC) return -1;
    if (put <= 0) break;
    total += static_cast<std::size_t>(put);
  }
  return static_cast<ssize_t>(total);
}

}  // namespace

FileBuffer::FileBuffer(int fd, bool buffered) : fd_(fd), buffered_(buffered) {}

// The buffer is taken at the first read or write: most opened files are only looked at.
void FileBuffer::Prepare() {
  if (!buffered_ || buffer_) return;
  size_ = kFirstBytes;
  buffer_.reset(new char[size_]);
}

// Only while it holds nothing.
void FileBuffer::Grow() {
  if (!buffer_ || size_ >= kBufferBytes || pending_ != 0 || begin_ != end_) return;
  size_ = std::min(size_ * 4, kBufferBytes);
  buffer_.reset(new char[size_]);
}

void FileBuffer::DropReadAhead() {
  if (end_ > begin_) ::lseek(fd_, -static_cast<off_t>(end_ - begin_), SEEK_CUR);
  begin_ = end_ = 0;
}

bool FileBuffer::Flush() {
  if (pending_ == 0) return true;
  const ssize_t put = WriteFully(fd_, buffer_.get(), pending_);
  const bool all = put == static_cast<ssize_t>(pending_);
  pending_ = 0;
  return all;
}

Moved FileBuffer::Read(std::span<char> out) {
  Prepare();
  if (!Flush()) return {0, true};
  std::size_t total = 0;
  while (total < out.size()) {
    if (begin_ < end_) {
      const std::size_t take = std::min(end_ - begin_, out.size() - total);
      std::memcpy(out.data() + total, buffer_.get() + begin_, take);
      begin_ += take;
      total += take;
      continue;
    }
    const std::size_t want = out.size() - total;
    if (end_ != 0) Grow();
    if (want >= size_) {
      const ssize_t got = ReadFully(fd_, out.data() + total, want);
      if (got < 0) return {total, true};
      return {total + static_cast<std::size_t>(got)};
    }
    const ssize_t got = ReadFully(fd_, buffer_.get(), size_);
    if (got <= 0) return {total, got < 0};
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
  }
  return {total};
}

// A write-behind that does not all reach the disk counts as a full disk: nothing of `data`
// was written.
Moved FileBuffer::Write(std::span<const char> data) {
  Prepare();
  DropReadAhead();
  if (pending_ + data.size() > size_) {
    if (!Flush()) return {};
    Grow();
  }
  if (data.size() < size_) {
    std::memcpy(buffer_.get() + pending_, data.data(), data.size());
    pending_ += data.size();
    if (pending_ == size_ && !Flush()) return {};
    return {data.size()};
  }
  const ssize_t put = WriteFully(fd_, data.data(), data.size());
  if (put < 0) return {0, true};
  return {static_cast<std::size_t>(put)};
}

std::int64_t FileBuffer::Seek(std::int64_t offset, int whence) {
  if (!Flush()) return -1;
  if (whence == SEEK_CUR) offset -= static_cast<std::int64_t>(end_ - begin_);
  begin_ = end_ = 0;
  return ::lseek(fd_, offset, whence);
}

std::int64_t FileBuffer::Position() {
  return ::lseek(fd_, 0, SEEK_CUR) - static_cast<std::int64_t>(end_ - begin_) +
         static_cast<std::int64_t>(pending_);
}

}  // namespace platform::dos
