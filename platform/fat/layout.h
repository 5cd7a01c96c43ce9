// SPDX-License-Identifier: MIT
// The figures of a FAT12 file system and where its areas lie: the reserved sectors (the boot
// sector), the FAT copies, the fixed root directory, then the data clusters.
#pragma once

#include <cstdint>

#include "platform/block/block_device.h"

namespace platform::fat {

// The bytes of one directory entry.
constexpr std::uint32_t kEntryBytes = 32;

// The figures of a file system, as its boot sector gives them.
struct Layout {
  std::uint32_t total_sectors = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t reserved_sectors = 0;
  std::uint32_t fat_count = 0;
  std::uint32_t sectors_per_fat = 0;
  std::uint32_t root_entries = 0;
  std::uint32_t clusters = 0;
  std::uint8_t media = 0;
  std::uint32_t FatStart() const { return reserved_sectors; }
  std::uint32_t RootStart() const { return reserved_sectors + fat_count * sectors_per_fat; }
  std::uint32_t RootSectors() const {
    return (root_entries * kEntryBytes + block::kSectorBytes - 1) / block::kSectorBytes;
  }
  std::uint32_t DataStart() const { return RootStart() + RootSectors(); }
  std::uint32_t ClusterBytes() const { return sectors_per_cluster * block::kSectorBytes; }
};

}  // namespace platform::fat
