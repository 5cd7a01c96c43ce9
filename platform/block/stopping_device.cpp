// SPDX-License-Identifier: MIT
#include "platform/block/stopping_device.h"

#include <algorithm>
#include <cstring>

namespace platform::block {

Fault StoppingDevice::Read(std::uint32_t first, std::span<std::uint8_t> out) {
  const std::uint64_t at = std::uint64_t{first} * kSectorBytes;
  if (at + out.size() > image_.size()) return Fault::kGeneralFailure;
  std::memcpy(out.data(), image_.data() + at, out.size());
  return Fault::kNone;
}

Fault StoppingDevice::Write(std::uint32_t first, std::span<const std::uint8_t> data) {
  const std::uint64_t at = std::uint64_t{first} * kSectorBytes;
  if (at + data.size() > image_.size()) return Fault::kGeneralFailure;
  const std::uint64_t sectors = data.size() / kSectorBytes;
  const std::uint64_t room = written_ >= stop_after_ ? 0 : stop_after_ - written_;
  const std::uint64_t kept = std::min(sectors, room);
  std::memcpy(image_.data() + at, data.data(), kept * kSectorBytes);
  written_ += sectors;
  return Fault::kNone;
}

}  // namespace platform::block
