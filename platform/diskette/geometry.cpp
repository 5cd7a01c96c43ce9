// SPDX-License-Identifier: MIT
#include "platform/diskette/geometry.h"

#include <array>

#include "platform/dos/names.h"

namespace platform::diskette {
namespace {

constexpr std::array kGeometries = {
    Geometry{DisketteType::k360K, "360K", 40, 9, 2, {512, 2, 354, 112}},
    Geometry{DisketteType::k720K, "720K", 80, 9, 2, {512, 2, 713, 112}},
    Geometry{DisketteType::k1200K, "1.2M", 80, 15, 2, {512, 1, 2371, 224}},
    Geometry{DisketteType::k1440K, "1.44M", 80, 18, 2, {512, 1, 2847, 224}},
    Geometry{DisketteType::k160K, "160K", 40, 8, 1, {512, 1, 313, 64}},
    Geometry{DisketteType::k180K, "180K", 40, 9, 1, {512, 1, 351, 64}},
    Geometry{DisketteType::k320K, "320K", 40, 8, 2, {512, 2, 315, 112}},
    Geometry{DisketteType::k2880K, "2.88M", 80, 36, 2, {512, 2, 2863, 240}},
};

}  // namespace

const Geometry& GeometryOf(DisketteType type) { return kGeometries[static_cast<int>(type)]; }

std::optional<DisketteType> ParseType(std::string_view text) {
  const std::string upper = dos::UpperCase(text);
  for (const Geometry& geometry : kGeometries)
    if (geometry.name == upper) return geometry.type;
  return std::nullopt;
}

}  // namespace platform::diskette
