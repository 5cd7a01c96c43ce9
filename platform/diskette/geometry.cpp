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
