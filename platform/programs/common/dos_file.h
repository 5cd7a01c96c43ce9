// SPDX-License-Identifier: MIT
// DOS files for the programs: a handle closed on every way out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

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

// Cuts the file at `path` to its first `length` bytes (by way of a copy beside it and back:
// DOS has no call that shortens a file).
void CutFile(dos::Dos& dos, const std::string& path, std::uint64_t length);

}  // namespace platform::programs
