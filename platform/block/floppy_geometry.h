// SPDX-License-Identifier: MIT
// The physical shapes of the eight DOS diskette kinds: tracks, sides, sectors per track.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform::block {

struct FloppyGeometry {
  std::string_view name;  // "160K", "180K", "320K", "360K", "720K", "1.2M", "1.44M", "2.88M"
  int tracks;             // cylinders
  int sides;
  int sectors_per_track;
  std::uint32_t Sectors() const {
    return static_cast<std::uint32_t>(tracks) * sides * sectors_per_track;
  }
};

// Smallest first.
std::span<const FloppyGeometry> FloppyGeometries();
// The kind whose medium has exactly `sectors` sectors.
const FloppyGeometry* GeometryOfSize(std::uint32_t sectors);

}  // namespace platform::block
