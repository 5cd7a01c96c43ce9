// SPDX-License-Identifier: MIT
// The data area of a FAT volume as cluster chains: the FAT in memory, its chains walked, grown
// (a free cluster is sought on from the last one taken) and freed, and a chain's bytes moved a
// run of sectors at a time. The FAT's changes reach the medium at Commit, in an order that a
// write stopped anywhere leaves at most lost clusters (see Commit).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/fat/fat_table.h"
#include "platform/fat/medium.h"

namespace platform::fat {

class Clusters {
 public:
  explicit Clusters(Medium& medium) : medium_(medium) {}

  // Takes the FAT of a medium just read; what was known of its chains is forgotten.
  void Take(FatTable table);
  std::uint32_t FreeCount() const { return fat_.FreeCount(); }
  const FatTable& table() const { return fat_; }
  // The bytes of one cluster, and the clusters that hold `bytes`.
  std::uint32_t Bytes() const { return medium_.layout().ClusterBytes(); }
  std::uint32_t For(std::uint64_t bytes) const;
  // The first sector of a data cluster.
  std::uint32_t SectorOf(std::uint16_t cluster) const;

  // The clusters of the chain that starts at `first` (none for 0); kDataError for a loop.
  std::vector<std::uint16_t> Chain(std::uint16_t first);
  // Adds `count` clusters to the chain, all of them or none (kDiskFull). A chain whose last
  // entry straddles two FAT sectors goes on at a cluster whose number, half written into that
  // entry, still reads as its end (see Commit).
  void Extend(std::vector<std::uint16_t>& chain, std::uint32_t count);
  void Free(std::uint16_t first);

  // Moves the file bytes [offset, offset + length) of `chain` into `to`, or else writes them
  // from `from` (zeros when there is none).
  void Transfer(const std::vector<std::uint16_t>& chain, std::uint64_t offset, std::size_t length,
                const std::uint8_t* from, std::uint8_t* to);
  void Zero(const std::vector<std::uint16_t>& chain, std::uint64_t offset, std::size_t length) {
    Transfer(chain, offset, length, nullptr, nullptr);
  }
  // The FAT's changed sectors onto every copy on the medium, in two steps. First the entries
  // no chain on the medium leads to: those of clusters taken (a new chain, ending in its end of
  // chain, or the clusters that extend one) and of clusters freed (whose entry the caller has
  // already dropped from the directory); a stop among these leaves lost clusters. Then, each
  // by writes of its own, the entries that a chain leads to and that change in place: the old
  // end of an extended chain, linked to its first new cluster. A sector write is whole, so one
  // such entry within a sector changes at once; one that straddles two sectors is written
  // first sector first, where its new cluster (Extend) leaves it an end of chain until the
  // second is written. Changes all within one sector, none straddling, go in one write of it. The
  // callers write a directory entry that leads to a new chain after Commit, and drop one that leads
  // to a chain they free before it.
  void Commit();
  // Only the first step: the entries that change in place wait for the next Commit.
  void CommitNew();

 private:
  std::uint16_t Allocate(const std::function<bool(std::uint16_t)>& fits = {});
  void WriteFat(bool in_place);
  void Walked(const std::vector<std::uint16_t>& chain);

  Medium& medium_;
  FatTable fat_;
  std::uint32_t next_free_ = kFirstCluster;
  // The chain last walked or grown, while the FAT stays as it was then.
  struct {
    std::uint16_t first = 0;
    std::uint64_t version = 0;
    std::vector<std::uint16_t> chain;
  } walked_;
};

}  // namespace platform::fat
