// SPDX-License-Identifier: MIT
// The eight DOS diskette kinds, in one table: the name shown and typed, the medium's shape
// (tracks, sides, sectors per track), and the FAT12 figures DOS formats each with, from which
// its layout and the bytes DOS says are free on it when empty follow.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fat/layout.h"

namespace platform::fat {

// Smallest first.
enum class DisketteType { k160K, k180K, k320K, k360K, k720K, k1200K, k1440K, k2880K };

struct DisketteKind {
  DisketteType type;
  std::string_view name;  // "160K", "180K", "320K", "360K", "720K", "1.2M", "1.44M", "2.88M"
  int tracks;             // cylinders
  int sides;
  int sectors_per_track;
  std::uint8_t media;  // the media descriptor byte, also the first byte of the FAT
  int sectors_per_cluster;
  int root_entries;
  int sectors_per_fat;
  static constexpr std::uint32_t kReservedSectors = 1;
  static constexpr std::uint32_t kFatCount = 2;

  std::uint32_t TotalSectors() const {
    return static_cast<std::uint32_t>(tracks) * sides * sectors_per_track;
  }
  // The figures of a file system of this kind, as its boot sector gives them.
  Layout layout() const;
  // Whether a file system's figures are this kind's.
  bool Matches(const Layout& other) const;
  std::uint64_t FreeBytesWhenEmpty() const {
    const Layout figures = layout();
    return static_cast<std::uint64_t>(figures.clusters) * figures.ClusterBytes();
  }
};

// Smallest first.
std::span<const DisketteKind> DisketteKinds();
const DisketteKind& KindOf(DisketteType type);
// The kind of that name, case-insensitive.
const DisketteKind* KindNamed(std::string_view name);
// The kind of a medium of `sectors` sectors.
const DisketteKind* KindOfSize(std::uint32_t sectors);
// The sectors of a track of a medium of `sectors` sectors; 0 for a size that is no kind's.
int SectorsPerTrackOfSize(std::uint32_t sectors);

}  // namespace platform::fat
