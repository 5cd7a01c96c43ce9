// SPDX-License-Identifier: MIT
// DOS files for the programs: a handle closed on every way out, and an archive read through
// a handle as a ByteSource.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/programs/archiver/lzh_reader.h"

namespace platform::programs {

class DosFile {
 public:
  DosFile(dos::Dos& dos, dos::Handle handle) : dos_(dos), handle_(handle) {}
  static DosFile Open(dos::Dos& dos, std::string_view path) {
    return {dos, dos.Open(path, dos::Access::kRead)};
  }
  static DosFile Create(dos::Dos& dos, std::string_view path) { return {dos, dos.Create(path)}; }
  DosFile(DosFile&& other) noexcept : dos_(other.dos_), handle_(other.handle_) {
    other.handle_ = -1;
  }
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();

  dos::Handle handle() const { return handle_; }
  std::size_t Read(std::span<char> buffer) { return dos_.Read(handle_, buffer); }
  // Reads until the buffer is full or the file ends.
  std::size_t ReadFull(std::span<char> buffer);
  void Write(std::string_view data) {
    dos_.Write(handle_, std::span<const char>(data.data(), data.size()));
  }
  std::uint64_t Seek(std::uint64_t offset) {
    return dos_.Seek(handle_, static_cast<std::int64_t>(offset), 0);
  }
  // To the end: the file's size.
  std::uint64_t SeekEnd() { return dos_.Seek(handle_, 0, 2); }
  std::uint64_t Size();
  void Close();

 private:
  dos::Dos& dos_;
  dos::Handle handle_;
};

// The file's bytes from `base` on. Reads that follow each other need no seek (a seek drops
// DOS's read-ahead), nor do reads a little further on (the next member's data after its
// header): the bytes between are read through.
class DosSource final : public ByteSource {
 public:
  // Leaves the handle at the file's end: reads seek where they need to.
  DosSource(DosFile& file, std::uint64_t base = 0);
  std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) override;
  std::uint64_t Size() override { return size_ - std::min(size_, base_); }

  // The furthest a read is from the last one's end and still read on to, not sought.
  static constexpr std::uint64_t kReadThrough = 4096;

 private:
  // Moves the handle to `at` (a file position), by reading on where that is near ahead.
  void MoveTo(std::uint64_t at);

  DosFile& file_;
  std::uint64_t base_;
  std::uint64_t size_;
  std::uint64_t position_ = ~std::uint64_t{0};  // the handle's, when known
};

// Cuts the file at `path` to its first `length` bytes (by way of a copy beside it and back:
// DOS has no call that shortens a file).
void CutFile(dos::Dos& dos, const std::string& path, std::uint64_t length);

// The DOS error as the programs report it: "File not found - C:\DATA\X.TXT".
std::string DosMessage(const DosError& error);

}  // namespace platform::programs
