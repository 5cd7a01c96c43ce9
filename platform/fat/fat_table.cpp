// SPDX-License-Identifier: MIT
#include "platform/fat/fat_table.h"

#include <algorithm>
#include <iterator>

#include "platform/block/block_device.h"

namespace platform::fat {
namespace {

using block::kSectorBytes;
constexpr std::uint16_t kFirstReserved = 0xFF0;

std::uint32_t ByteOf(std::uint32_t cluster) { return cluster + cluster / 2; }

}  // namespace

FatTable::FatTable(std::vector<std::uint8_t> bytes, std::uint32_t clusters, bool counted)
    : bytes_(std::move(bytes)), clusters_(clusters) {
  if (!counted || ByteOf(End()) + 1 > bytes_.size()) return;  // not Sound()
  for (std::uint32_t cluster = kFirstCluster; cluster < End(); ++cluster)
    free_ += Get(cluster) == kFreeCluster;
}

std::uint16_t FatTable::Get(std::uint32_t cluster) const {
  const std::uint32_t at = ByteOf(cluster);
  const std::uint16_t pair = static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
}

void FatTable::Set(std::uint32_t cluster, std::uint16_t value) {
  const std::uint16_t old = Get(cluster);
  free_ += (value == kFreeCluster) - (old == kFreeCluster);
  ++version_;
  const std::uint32_t at = ByteOf(cluster);
  if (cluster % 2 == 0) {
    bytes_[at] = static_cast<std::uint8_t>(value);
    bytes_[at + 1] = static_cast<std::uint8_t>((bytes_[at + 1] & 0xF0) | (value >> 8 & 0x0F));
  } else {
    bytes_[at] = static_cast<std::uint8_t>((bytes_[at] & 0x0F) | (value << 4 & 0xF0));
    bytes_[at + 1] = static_cast<std::uint8_t>(value >> 4);
  }
  dirty_.insert(at / kSectorBytes);
  dirty_.insert((at + 1) / kSectorBytes);
}

bool FatTable::Sound() const {
  if (ByteOf(End()) + 1 > bytes_.size()) return false;
  for (std::uint32_t cluster = kFirstCluster; cluster < End(); ++cluster) {
    const std::uint16_t value = Get(cluster);
    if (value != kFreeCluster && !IsLink(value) && value < kFirstReserved) return false;
  }
  return true;
}

std::optional<std::uint16_t> FatTable::FindFree(
    std::uint32_t from, const std::function<bool(std::uint16_t)>& fits) const {
  if (from < kFirstCluster || from >= End()) from = kFirstCluster;
  for (std::uint32_t step = 0; step < clusters_; ++step) {
    const auto cluster =
        static_cast<std::uint16_t>(kFirstCluster + (from - kFirstCluster + step) % clusters_);
    if (Get(cluster) == kFreeCluster && (!fits || fits(cluster))) return cluster;
  }
  return std::nullopt;
}

std::uint32_t FatTable::FirstSectorOf(std::uint32_t cluster) const {
  return ByteOf(cluster) / kSectorBytes;
}

std::pair<std::uint32_t, std::uint32_t> FatTable::ClustersIn(std::uint32_t sector) const {
  // Entry c takes bytes c * 3 / 2 and the one after: from the one ending in the sector's first
  // byte to the one starting in its last, [first, end).
  const std::uint32_t first = sector * kSectorBytes * 2 / 3;
  const std::uint32_t end = ((sector + 1) * kSectorBytes * 2 + 2) / 3;
  return {std::max(first, std::uint32_t{kFirstCluster}), std::min(end, End())};
}

bool FatTable::Straddles(std::uint32_t cluster) const {
  return ByteOf(cluster) % kSectorBytes == kSectorBytes - 1;
}

std::uint16_t TornEntry(std::uint32_t cluster, std::uint16_t first_from,
                        std::uint16_t second_from) {
  // An odd entry keeps its low nibble in the first sector's last byte, an even one its low
  // byte; the rest is in the second sector's first byte.
  const std::uint16_t first_part = cluster % 2 == 1 ? 0x00F : 0x0FF;
  return static_cast<std::uint16_t>((first_from & first_part) |
                                    (second_from & ~first_part & 0xFFF));
}

std::vector<std::uint32_t> SafeSectorOrder(const FatTable& old, const FatTable& now,
                                           const std::set<std::uint32_t>& sectors) {
  // second_first[s]: sector s + 1 must be written before sector s.
  std::set<std::uint32_t> second_first;
  for (const std::uint32_t s : sectors) {
    if (!sectors.count(s + 1)) continue;
    // The one entry that may straddle the end of sector s.
    const std::uint32_t cluster = (2 * ((s + 1) * kSectorBytes - 1) + 1) / 3;
    if (cluster < kFirstCluster || cluster >= old.End() || !old.Straddles(cluster)) continue;
    const std::uint16_t was = old.Get(cluster);
    const std::uint16_t will = now.Get(cluster);
    if (was == will || now.Harmless(TornEntry(cluster, will, was))) continue;
    if (now.Harmless(TornEntry(cluster, was, will))) second_first.insert(s);
  }
  std::vector<std::uint32_t> order;
  for (auto at = sectors.begin(); at != sectors.end();) {
    // A block of sectors each of which must follow the next: written from its end.
    auto end = std::next(at);
    while (end != sectors.end() && second_first.count(*std::prev(end)) &&
           *end == *std::prev(end) + 1)
      ++end;
    order.insert(order.end(), std::make_reverse_iterator(end), std::make_reverse_iterator(at));
    at = end;
  }
  return order;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> SectorRuns(
    const std::vector<std::uint32_t>& order) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (const std::uint32_t s : order) {
    if (!runs.empty() && runs.back().first + runs.back().second == s)
      ++runs.back().second;
    else
      runs.emplace_back(s, 1);
  }
  return runs;
}

std::set<std::uint32_t> FatTable::TakeDirty() {
  std::set<std::uint32_t> dirty;
  dirty.swap(dirty_);
  return dirty;
}

}  // namespace platform::fat
