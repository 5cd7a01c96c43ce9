// SPDX-License-Identifier: MIT
// An archive read through a DOS handle, as the LZH reader's source of bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/programs/archiver/lzh_reader.h"
#include "platform/programs/common/dos_file.h"

namespace platform::programs {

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

}  // namespace platform::programs
