// SPDX-License-Identifier: MIT
#include "platform/fat/clusters.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace platform::fat {
namespace {

using block::kSectorBytes;

// The longest run of sectors moved by one device call.
constexpr std::uint32_t kMaxRun = 128;

const std::vector<std::uint8_t>& Zeros() {
  static const std::vector<std::uint8_t> zeros(kMaxRun * kSectorBytes, 0);
  return zeros;
}

}  // namespace

void Clusters::Take(FatTable table) {
  fat_ = std::move(table);
  next_free_ = kFirstCluster;
  // The old table's chain goes too: its first cluster and version could happen to match the new
  // table's, and Chain would then return it.
  walked_ = {};
}

// Rounds up: with clusters of 1024 bytes, 1024 bytes take (1024 + 1023) / 1024 = 1 cluster and
// 1025 take 2; 0 bytes take none.
std::uint32_t Clusters::For(std::uint64_t bytes) const {
  return static_cast<std::uint32_t>((bytes + Bytes() - 1) / Bytes());
}

std::uint32_t Clusters::SectorOf(std::uint16_t cluster) const {
  const Layout& layout = medium_.layout();
  return layout.DataStart() + (cluster - kFirstCluster) * layout.sectors_per_cluster;
}

std::vector<std::uint16_t> Clusters::Chain(std::uint16_t first) {
  // A first of 0 is kept from the lookup, since walked_ also has 0 there when it holds no chain.
  if (first != 0 && walked_.first == first && walked_.version == fat_.version())
    return walked_.chain;
  std::vector<std::uint16_t> chain;
  for (std::uint16_t cluster = first; fat_.IsLink(cluster); cluster = fat_.Get(cluster)) {
    chain.push_back(cluster);
    // A sound chain passes a cluster at most once, so more entries than the volume has clusters
    // prove a loop.
    if (chain.size() > medium_.layout().clusters)
      throw FatError(Errc::kDataError, "a chain runs in a loop");
  }
  Walked(chain);
  return chain;
}

void Clusters::Walked(const std::vector<std::uint16_t>& chain) {
  if (!chain.empty()) walked_ = {chain.front(), fat_.version(), chain};
}

std::uint16_t Clusters::Allocate(const std::function<bool(std::uint16_t)>& fits) {
  std::optional<std::uint16_t> cluster = fat_.FindFree(next_free_, fits);
  if (!cluster && fits) cluster = fat_.FindFree(next_free_);
  if (!cluster) throw FatError(Errc::kDiskFull, "");
  // Marked as an end at once, so that the next search passes it by and the chain it joins is
  // already closed.
  fat_.Set(*cluster, kEndOfChain);
  next_free_ = *cluster + 1;
  return *cluster;
}

// The chain must be given whole from its first cluster, as Walked files it under its front. If it
// was empty, the first cluster taken becomes its start, which the caller has to record.
void Clusters::Extend(std::vector<std::uint16_t>& chain, std::uint32_t count) {
  if (count > fat_.FreeCount()) throw FatError(Errc::kDiskFull, "");
  for (std::uint32_t i = 0; i < count; ++i) {
    // Where none fits, any free cluster goes: a stop between the two sectors then leaves the
    // chain's last entry a link of its own making.
    std::function<bool(std::uint16_t)> fits;
    if (i == 0 && !chain.empty() && fat_.Straddles(chain.back()))
      fits = [tail = chain.back()](std::uint16_t next) {
        // In the 12-bit packing with 512-byte sectors, entry 341 has its low four bits in one
        // sector and its high eight in the next. Half written over an end of chain, cluster 0x12A
        // reads as 0xFFA, still an end, but 0x123 reads as 0xFF3, which is none.
        return TornEntry(tail, next, kEndOfChain) >= kFirstEndOfChain;
      };
    const std::uint16_t cluster = Allocate(fits);
    if (!chain.empty()) fat_.Set(chain.back(), cluster);
    chain.push_back(cluster);
  }
  Walked(chain);
}

void Clusters::Free(std::uint16_t first) {
  for (std::uint16_t cluster : Chain(first)) fat_.Set(cluster, kFreeCluster);
}

void Clusters::Transfer(const std::vector<std::uint16_t>& chain, std::uint64_t offset,
                        std::size_t length, const std::uint8_t* from, std::uint8_t* to) {
  const std::uint32_t per_cluster = medium_.layout().sectors_per_cluster;
  auto medium_sector = [&](std::uint64_t file_sector) {
    return SectorOf(chain[file_sector / per_cluster]) +
           static_cast<std::uint32_t>(file_sector % per_cluster);
  };
  std::size_t done = 0;
  while (done < length) {
    const std::uint64_t at = offset + done;
    const std::uint64_t file_sector = at / kSectorBytes;
    const std::size_t within = at % kSectorBytes;
    const std::uint32_t sector = medium_sector(file_sector);
    const std::size_t left = length - done;
    // A part of a sector is read, changed and written back whole, so the bytes around it survive.
    // With 512-byte sectors, offset 700 and length 1000 move 324 bytes this way, then one whole
    // sector, then the last 164 bytes this way again.
    if (within != 0 || left < kSectorBytes) {
      Sector part;
      const std::size_t n = std::min<std::size_t>(kSectorBytes - within, left);
      medium_.Read(sector, part);
      if (to) {
        std::memcpy(to + done, part.data() + within, n);
      } else {
        if (from)
          std::memcpy(part.data() + within, from + done, n);
        else
          std::memset(part.data() + within, 0, n);
        medium_.Write(sector, part);
      }
      done += n;
      continue;
    }
    std::uint32_t run = 1;
    // The length is tested before the next sector is looked up, which keeps the index within the
    // chain. Clusters that follow each other on the medium join into one run.
    while (run < kMaxRun && (run + 1) * kSectorBytes <= left &&
           medium_sector(file_sector + run) == sector + run)
      ++run;
    const std::size_t bytes = run * kSectorBytes;
    if (to)
      medium_.Read(sector, {to + done, bytes});
    else
      medium_.Write(sector, {from ? from + done : Zeros().data(), bytes});
    done += bytes;
  }
}

void Clusters::Commit() { WriteFat(true); }

void Clusters::CommitNew() { WriteFat(false); }

void Clusters::WriteFat(bool in_place) {
  const std::set<std::uint32_t> dirty = fat_.TakeDirty();
  if (dirty.empty()) return;
  const std::span<const std::uint8_t> held = medium_.FatOnMedium();
  const FatTable old(std::vector<std::uint8_t>(held.begin(), held.end()), medium_.layout().clusters,
                     false);
  FatTable staged = old;
  std::vector<std::uint32_t> linked;  // entries a chain leads to, changing in place
  bool straddling = false;            // a changed entry straddles two sectors
  // Kept across the sectors, so that an entry straddling two dirty ones is looked at once and not
  // listed twice in linked.
  std::uint32_t cluster = kFirstCluster;
  for (const std::uint32_t sector : dirty) {
    const auto [first, end] = fat_.ClustersIn(sector);
    for (cluster = std::max(cluster, first); cluster < end; ++cluster) {
      const std::uint16_t was = old.Get(cluster);
      const std::uint16_t will = fat_.Get(cluster);
      if (was == will) continue;
      straddling = straddling || fat_.Straddles(cluster);
      // In use both before and after means that a chain may lead here, so the entry waits in
      // linked; a cluster taken or freed is staged for the first step.
      if (was != kFreeCluster && will != kFreeCluster)
        linked.push_back(cluster);
      else
        staged.Set(cluster, will);
    }
  }
  // Every change within one sector, none straddling: one write of it changes all at once.
  if (in_place && dirty.size() == 1 && !straddling) {
    for (const std::uint32_t link : linked) staged.Set(link, fat_.Get(link));
    linked.clear();
  }
  auto write = [&](std::uint32_t first, std::uint32_t count) {
    medium_.WriteFat(first, staged.bytes().subspan(first * kSectorBytes, count * kSectorBytes));
  };
  // Linked entries still have their old values in staged, so a sector that holds one can go out
  // now without changing it.
  for (const auto& [first, count] : SectorRuns(SafeSectorOrder(old, staged, dirty)))
    write(first, count);
  for (const std::uint32_t cluster : linked) {
    // TakeDirty has handed over these sectors, so they are marked again; otherwise the next Commit
    // would not look at them and the link would stay in memory only.
    if (!in_place) {
      fat_.MarkDirty(fat_.FirstSectorOf(cluster));
      if (fat_.Straddles(cluster)) fat_.MarkDirty(fat_.FirstSectorOf(cluster) + 1);
      continue;
    }
    staged.Set(cluster, fat_.Get(cluster));
    write(fat_.FirstSectorOf(cluster), fat_.Straddles(cluster) ? 2 : 1);
  }
}

}  // namespace platform::fat
