// SPDX-License-Identifier: MIT
// The eight DOS diskette kinds and their FAT12 figures.
#pragma once

#include <optional>
#include <string_view>

#include "platform/dos/drive.h"

namespace platform::diskette {

enum class DisketteType { k360K, k720K, k1200K, k1440K, k160K, k180K, k320K, k2880K };

struct Geometry {
  DisketteType type;
  std::string_view name;  // as typed in commands: "360K", "720K", "1.2M", "1.44M", ...
  int tracks;
  int sectors_per_track;
  int sides;
  dos::DiskLayout layout;
};

const Geometry& GeometryOf(DisketteType type);
// "160K", "180K", "320K", "360K", "720K", "1.2M", "1.44M", "2.88M" (case-insensitive).
std::optional<DisketteType> ParseType(std::string_view text);

}  // namespace platform::diskette
