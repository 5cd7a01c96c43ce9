// SPDX-License-Identifier: MIT
#include "platform/fat/fat_table.h"

#include "platform/block/block_device.h"

namespace platform::fat {
namespace {

using block::kSectorBytes;
constexpr std::uint16_t kFirstReserved = 0xFF0;

std::uint32_t ByteOf(std::uint32_t cluster) { return cluster + cluster / 2; }

}  // namespace

FatTable::FatTable(std::vector<std::uint8_t> bytes, std::uint32_t clusters)
    : bytes_(std::move(bytes)), clusters_(clusters) {
  if (ByteOf(End()) + 1 > bytes_.size()) return;  // not Sound()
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

std::optional<std::uint16_t> FatTable::FindFree(std::uint32_t from) const {
  if (from < kFirstCluster || from >= End()) from = kFirstCluster;
  for (std::uint32_t step = 0; step < clusters_; ++step) {
    const std::uint32_t cluster = kFirstCluster + (from - kFirstCluster + step) % clusters_;
    if (Get(cluster) == kFreeCluster) return static_cast<std::uint16_t>(cluster);
  }
  return std::nullopt;
}

std::set<std::uint32_t> FatTable::TakeDirty() {
  std::set<std::uint32_t> dirty;
  dirty.swap(dirty_);
  return dirty;
}

}  // namespace platform::fat
