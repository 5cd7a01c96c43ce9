// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/dos_source.h"

namespace platform::programs {

DosSource::DosSource(DosFile& file, std::uint64_t base)
    : file_(file), base_(base), size_(file.SeekEnd()), position_(size_) {}

void DosSource::MoveTo(std::uint64_t at) {
  // With the handle at 1000, a read at 5096 is reached by reading 4096 bytes on, one at 5097 by a
  // seek.
  if (position_ < at && at - position_ <= kReadThrough) {
    char skipped[kReadThrough];
    const auto gap = static_cast<std::size_t>(at - position_);
    // Unknown during the read: after a short one the seek below runs, after a throw the next call
    // seeks.
    position_ = ~std::uint64_t{0};
    if (file_.ReadFull(std::span<char>(skipped, gap)) == gap) {
      position_ = at;
      return;
    }
  }
  if (position_ != at) file_.Seek(at);
}

std::size_t DosSource::ReadAt(std::uint64_t offset, std::span<char> buffer) {
  if (offset >= Size()) return 0;
  MoveTo(base_ + offset);
  position_ = ~std::uint64_t{0};
  const std::size_t n = file_.ReadFull(buffer);
  position_ = base_ + offset + n;
  return n;
}

}  // namespace platform::programs
