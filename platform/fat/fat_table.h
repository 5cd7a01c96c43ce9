// SPDX-License-Identifier: MIT
// The file allocation table in memory: 12-bit entries packed two to three bytes, with the
// sectors that changed since they were last written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace platform::fat {

constexpr std::uint16_t kFreeCluster = 0;
constexpr std::uint16_t kBadCluster = 0xFF7;
constexpr std::uint16_t kEndOfChain = 0xFFF;
constexpr std::uint16_t kFirstEndOfChain = 0xFF8;  // 0xFF8-0xFFF all end a chain
constexpr std::uint16_t kFirstCluster = 2;

class FatTable {
 public:
  FatTable() = default;
  // `bytes`: one copy of the FAT as the medium holds it; `clusters`: the data clusters. Without
  // `counted`, FreeCount() stays 0: a copy only read and set, never asked for room.
  FatTable(std::vector<std::uint8_t> bytes, std::uint32_t clusters, bool counted = true);

  std::uint16_t Get(std::uint32_t cluster) const;
  void Set(std::uint32_t cluster, std::uint16_t value);
  // The first cluster past the last data cluster.
  std::uint32_t End() const { return kFirstCluster + clusters_; }
  bool IsLink(std::uint16_t value) const { return value >= kFirstCluster && value < End(); }
  // Every entry is free, bad, an end of chain or a cluster of the medium.
  bool Sound() const;
  std::uint32_t FreeCount() const { return free_; }
  // Moves on with every change of an entry.
  std::uint64_t version() const { return version_; }
  // A free cluster that `fits` (any when none is given), searching from `from` on and
  // wrapping around.
  std::optional<std::uint16_t> FindFree(std::uint32_t from,
                                        const std::function<bool(std::uint16_t)>& fits = {}) const;
  // A value an entry may hold while no chain leads to it: free, a link into the medium or an
  // end of chain. Anything else (1, past the last cluster, reserved) is an error of its own to
  // a checker, not a lost cluster.
  bool Harmless(std::uint16_t value) const {
    return value == kFreeCluster || IsLink(value) || value >= kFirstEndOfChain;
  }

  std::span<const std::uint8_t> bytes() const { return bytes_; }
  // The sectors (of one copy) changed since the last call; marks them clean.
  std::set<std::uint32_t> TakeDirty();
  void MarkDirty(std::uint32_t sector) { dirty_.insert(sector); }
  // The sectors (of one copy) that hold the entry of `cluster`: one, or two for an entry
  // whose three nibbles straddle a sector's end (clusters 341 and 682 of every 1024).
  std::uint32_t FirstSectorOf(std::uint32_t cluster) const;
  // The clusters whose entries lie in sector `sector` (of one copy), wholly or in part.
  std::pair<std::uint32_t, std::uint32_t> ClustersIn(std::uint32_t sector) const;
  bool Straddles(std::uint32_t cluster) const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t clusters_ = 0;
  std::uint32_t free_ = 0;
  std::uint64_t version_ = 0;
  std::set<std::uint32_t> dirty_;
};

// The value an entry that straddles two sectors reads as when the first of them holds the
// nibbles of `first_from` and the second those of `second_from`: what a write of one of the two
// sectors leaves of it.
std::uint16_t TornEntry(std::uint32_t cluster, std::uint16_t first_from, std::uint16_t second_from);

// The order in which to write the sectors `sectors` of one FAT copy that holds `old`, to make
// it hold `now`, such that a write stopped after any of them leaves every entry that changed and
// straddles two sectors harmless (FatTable::Harmless) where an order can: ascending but where
// the second sector of such an entry must go first. Meant for entries that no chain leads to
// while they change; an entry a chain leads to changes in place only by a write of its own.
std::vector<std::uint32_t> SafeSectorOrder(const FatTable& old, const FatTable& now,
                                           const std::set<std::uint32_t>& sectors);

// Consecutive ascending sectors of an order, as (first, count) runs for one device call each:
// a run cut short by a stop keeps its first sectors, as the order wants.
std::vector<std::pair<std::uint32_t, std::uint32_t>> SectorRuns(
    const std::vector<std::uint32_t>& order);

}  // namespace platform::fat
