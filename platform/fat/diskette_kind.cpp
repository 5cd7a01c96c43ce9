// SPDX-License-Identifier: MIT
#include "platform/fat/diskette_kind.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform::fat {
namespace {

using T = DisketteType;

// name, tracks, sides, sectors per track; media byte, sectors per cluster, root entries,
// sectors per FAT.
constexpr std::array<DisketteKind, 8> kKinds = {{
    {T::k160K, "160K", 40, 1, 8, 0xFE, 1, 64, 1},
    {T::k180K, "180K", 40, 1, 9, 0xFC, 1, 64, 2},
    {T::k320K, "320K", 40, 2, 8, 0xFF, 2, 112, 1},
    {T::k360K, "360K", 40, 2, 9, 0xFD, 2, 112, 2},
    {T::k720K, "720K", 80, 2, 9, 0xF9, 2, 112, 3},
    {T::k1200K, "1.2M", 80, 2, 15, 0xF9, 1, 224, 7},
    {T::k1440K, "1.44M", 80, 2, 18, 0xF0, 1, 224, 9},
    {T::k2880K, "2.88M", 80, 2, 36, 0xF0, 2, 240, 9},
}};

// Runs at compile time: a row put in the wrong place stops the build, where KindOf would otherwise
// hand out another kind's figures.
constexpr bool InTypeOrder() {
  for (std::size_t i = 0; i < kKinds.size(); ++i)
    if (static_cast<std::size_t>(kKinds[i].type) != i) return false;
  return true;
}
static_assert(InTypeOrder(), "KindOf takes a type for its place in the table");

bool SameLetters(std::string_view a, std::string_view b) {
  // The four-iterator form also compares lengths, so "1.4" does not match "1.44M". The casts are
  // needed because toupper is undefined for a negative char.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

Layout DisketteKind::layout() const {
  Layout figures;
  figures.total_sectors = TotalSectors();
  figures.sectors_per_cluster = static_cast<std::uint32_t>(sectors_per_cluster);
  figures.reserved_sectors = kReservedSectors;
  figures.fat_count = kFatCount;
  figures.sectors_per_fat = static_cast<std::uint32_t>(sectors_per_fat);
  figures.root_entries = static_cast<std::uint32_t>(root_entries);
  figures.media = media;
  // Comes last, as DataStart() works from the figures set above. For 360K: 40 * 2 * 9 = 720
  // sectors, of which 1 boot, 2 * 2 FAT and 7 root sectors come first, so (720 - 12) / 2 = 354
  // clusters.
  figures.clusters = (figures.total_sectors - figures.DataStart()) / figures.sectors_per_cluster;
  return figures;
}

// The reserved sectors and the FAT count are not compared, so a layout that differs only in those
// still matches.
bool DisketteKind::Matches(const Layout& other) const {
  const Layout own = layout();
  return own.total_sectors == other.total_sectors && own.media == other.media &&
         own.sectors_per_cluster == other.sectors_per_cluster &&
         own.root_entries == other.root_entries && own.sectors_per_fat == other.sectors_per_fat;
}

std::span<const DisketteKind> DisketteKinds() { return kKinds; }

// The type is used as an index without a range check, so it must be one of the enumerators.
const DisketteKind& KindOf(DisketteType type) { return kKinds[static_cast<std::size_t>(type)]; }

const DisketteKind* KindNamed(std::string_view name) {
  for (const DisketteKind& kind : kKinds)
    if (SameLetters(kind.name, name)) return &kind;
  return nullptr;
}

const DisketteKind* KindOfSize(std::uint32_t sectors) {
  // No two rows have the same sector count (320, 360, 640, 720, 1440, 2400, 2880, 5760), so the
  // first match is the only one.
  for (const DisketteKind& kind : kKinds)
    if (kind.TotalSectors() == sectors) return &kind;
  return nullptr;
}

int SectorsPerTrackOfSize(std::uint32_t sectors) {
  const DisketteKind* kind = KindOfSize(sectors);
  return kind ? kind->sectors_per_track : 0;
}

}  // namespace platform::fat
