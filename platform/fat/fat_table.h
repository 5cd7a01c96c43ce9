// SPDX-License-Identifier: MIT
// The file allocation table in memory: 12-bit entries packed two to three bytes, with the
// sectors that changed since they were last written.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace platform::fat {

constexpr std::uint16_t kFreeCluster = 0;
constexpr std::uint16_t kBadCluster = 0xFF7;
constexpr std::uint16_t kEndOfChain = 0xFFF;
constexpr std::uint16_t kFirstCluster = 2;

class FatTable {
 public:
  FatTable() = default;
  // `bytes`: one copy of the FAT as the medium holds it; `clusters`: the data clusters.
  FatTable(std::vector<std::uint8_t> bytes, std::uint32_t clusters);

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
  // A free cluster, searching from `from` on and wrapping around.
  std::optional<std::uint16_t> FindFree(std::uint32_t from) const;

  std::span<const std::uint8_t> bytes() const { return bytes_; }
  // The sectors (of one copy) changed since the last call; marks them clean.
  std::set<std::uint32_t> TakeDirty();
  void MarkDirty(std::uint32_t sector) { dirty_.insert(sector); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t clusters_ = 0;
  std::uint32_t free_ = 0;
  std::uint64_t version_ = 0;
  std::set<std::uint32_t> dirty_;
};

}  // namespace platform::fat
