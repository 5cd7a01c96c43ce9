// SPDX-License-Identifier: MIT
// The eight DOS diskette kinds with the file-system figures DOS formats each with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/block/floppy_geometry.h"

namespace platform::fat {

enum class KindId { k160K, k180K, k320K, k360K, k720K, k1200K, k1440K, k2880K };

struct FloppyKind {
  KindId id;
  block::FloppyGeometry geometry;
  std::uint8_t media;  // the media descriptor byte, also the first byte of the FAT
  int sectors_per_cluster;
  int root_entries;
  int sectors_per_fat;
  // Figures that follow from the above.
  static constexpr int kReservedSectors = 1;
  static constexpr int kFatCount = 2;
  std::uint32_t TotalSectors() const { return geometry.Sectors(); }
  std::uint32_t RootSectors() const { return root_entries * 32 / 512; }
  std::uint32_t FirstDataSector() const {
    return kReservedSectors + kFatCount * sectors_per_fat + RootSectors();
  }
  std::uint32_t Clusters() const {
    return (TotalSectors() - FirstDataSector()) / sectors_per_cluster;
  }
  std::uint64_t FreeBytesWhenEmpty() const {
    return static_cast<std::uint64_t>(Clusters()) * sectors_per_cluster * 512;
  }
};

// Smallest first.
std::span<const FloppyKind> FloppyKinds();
const FloppyKind& KindOf(KindId id);
// "160K" ... "2.88M" (case-insensitive); also "1200K", "1440K", "2880K".
const FloppyKind* KindNamed(std::string_view name);
// The kind of a medium of `sectors` sectors.
const FloppyKind* KindOfSize(std::uint32_t sectors);

}  // namespace platform::fat
