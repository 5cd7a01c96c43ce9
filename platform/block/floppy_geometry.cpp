// SPDX-License-Identifier: MIT
#include "platform/block/floppy_geometry.h"

#include <array>

namespace platform::block {
namespace {

constexpr std::array<FloppyGeometry, 8> kGeometries = {{
    {"160K", 40, 1, 8},
    {"180K", 40, 1, 9},
    {"320K", 40, 2, 8},
    {"360K", 40, 2, 9},
    {"720K", 80, 2, 9},
    {"1.2M", 80, 2, 15},
    {"1.44M", 80, 2, 18},
    {"2.88M", 80, 2, 36},
}};

}  // namespace

std::span<const FloppyGeometry> FloppyGeometries() { return kGeometries; }

const FloppyGeometry* GeometryOfSize(std::uint32_t sectors) {
  for (const FloppyGeometry& geometry : kGeometries)
    if (geometry.Sectors() == sectors) return &geometry;
  return nullptr;
}

}  // namespace platform::block
