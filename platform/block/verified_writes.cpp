// SPDX-License-Identifier: MIT
#include "platform/block/verified_writes.h"

#include <algorithm>

namespace platform::block {

Fault VerifiedWrites::Write(std::uint32_t first, std::span<const std::uint8_t> data) {
  if (!verify_) return inner_.Write(first, data);
  const int length = tracks_(inner_.SectorCount());
  const std::uint32_t track = length > 0 ? static_cast<std::uint32_t>(length) : 0;
  while (!data.empty()) {
    const std::size_t whole = data.size() / kSectorBytes;
    const std::size_t sectors =
        track == 0 ? whole : std::min<std::size_t>(whole, track - first % track);
    if (sectors == 0) return inner_.Write(first, data);  // no whole sector: the device's to refuse
    const std::span<const std::uint8_t> piece = data.first(sectors * kSectorBytes);
    if (const Fault fault = inner_.Write(first, piece); fault != Fault::kNone) return fault;
    back_.resize(piece.size());
    if (const Fault fault = inner_.ReadBack(first, back_); fault != Fault::kNone) return fault;
    if (!std::equal(piece.begin(), piece.end(), back_.begin())) return Fault::kWriteFault;
    data = data.subspan(piece.size());
    first += static_cast<std::uint32_t>(sectors);
  }
  return Fault::kNone;
}

}  // namespace platform::block
