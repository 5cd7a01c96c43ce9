// SPDX-License-Identifier: MIT
#include "platform/fat/medium.h"

#include <algorithm>

namespace platform::fat {
namespace {

using block::Fault;
using block::kSectorBytes;

std::vector<std::uint8_t> Content(const Sector& boot, const std::vector<std::uint8_t>& fat) {
  std::vector<std::uint8_t> content(boot.begin(), boot.end());
  content.insert(content.end(), fat.begin(), fat.end());
  return content;
}

}  // namespace

FaultHandler Medium::SetFaultHandler(FaultHandler handler) {
  std::swap(handler, handler_);
  return handler;
}

template <typename Io>
void Medium::Access(bool writing, std::uint32_t sector, Io io) {
  for (;;) {
    const Fault fault = io();
    if (fault == Fault::kNone) return;
    // Another program wrote to the medium since it was read: changed so, it is another
    // diskette, never written over; otherwise the write goes on.
    if (fault == Fault::kChanged) {
      if (mounted_) CheckSameMedium();
      continue;
    }
    if (!handler_ || !handler_(fault, writing))
      throw FatError(ErrcOf(fault), "sector " + std::to_string(sector));
    if (mounted_) CheckSameMedium();
  }
}

void Medium::Read(std::uint32_t first, std::span<std::uint8_t> out) {
  Access(false, first, [&] { return device_.Read(first, out); });
}

void Medium::Write(std::uint32_t first, std::span<const std::uint8_t> data) {
  Access(true, first, [&] { return device_.Write(first, data); });
  const std::uint32_t end = first + static_cast<std::uint32_t>(data.size() / kSectorBytes);
  for (auto held = held_.lower_bound(first); held != held_.end() && held->first < end; ++held)
    std::copy_n(data.begin() + (held->first - first) * kSectorBytes, kSectorBytes,
                held->second.begin());
}

void Medium::ReadHeld(std::uint32_t first, std::span<std::uint8_t> out) {
  Read(first, out);
  Hold(first, out);
}

void Medium::Hold(std::uint32_t first, std::span<const std::uint8_t> bytes) {
  for (std::size_t k = 0; k < bytes.size() / kSectorBytes; ++k)
    std::copy_n(bytes.begin() + k * kSectorBytes, kSectorBytes,
                held_[first + static_cast<std::uint32_t>(k)].begin());
}

void Medium::WriteFat(std::uint32_t first, std::span<const std::uint8_t> piece) {
  for (std::uint32_t k = 0; k < layout_.fat_count; ++k)
    Write(layout_.FatStart() + k * layout_.sectors_per_fat + first, piece);
  std::copy(piece.begin(), piece.end(), fat_on_medium_.begin() + first * kSectorBytes);
}

void Medium::WriteBoot(const Sector& boot) {
  Write(0, boot);
  boot_ = boot;
}

void Medium::Flush() {
  Access(true, 0, [&] { return device_.Flush(); });
}

// The same boot sector, FAT and folders let the operation go on; anything else must not be
// written over: another program's new entry in a folder changes that folder alone.
void Medium::CheckSameMedium() {
  if (device_.Probe() != Fault::kNone || device_.Generation() == generation_) return;
  Sector boot;
  std::vector<std::uint8_t> fat(fat_on_medium_.size());
  if (device_.Read(0, boot) != Fault::kNone ||
      device_.Read(layout_.FatStart(), fat) != Fault::kNone)
    return;  // the next try meets the fault again
  bool same = boot == boot_ && fat == fat_on_medium_;
  for (auto held = held_.begin(); same && held != held_.end(); ++held) {
    Sector now;
    if (device_.Read(held->first, now) != Fault::kNone) return;
    same = now == held->second;
  }
  if (!same) {
    mounted_ = false;
    throw FatError(Errc::kWrongMedium, "");
  }
  generation_ = device_.Generation();
}

std::optional<FatTable> Medium::Look() {
  for (;;) {
    const Fault fault = device_.Probe();
    if (fault == Fault::kNone) break;
    if (!handler_ || !handler_(fault, false)) throw FatError(ErrcOf(fault), "");
  }
  if (!mounted_ || device_.Generation() != generation_ || !Holds()) return Mount();
  return std::nullopt;
}

// An image file's time moves in ticks of a few milliseconds: another program writing to it
// within the tick of our own last write leaves it looking untouched, but not its FAT. A slow
// drive is spared the read; its device looks at the boot sector of a drive left alone.
bool Medium::Holds() {
  if (device_.Slow()) return true;
  const std::uint32_t sectors = layout_.FatStart() + layout_.sectors_per_fat;
  std::vector<std::uint8_t> head(sectors * kSectorBytes);
  if (device_.Read(0, head) != Fault::kNone) return false;
  return std::equal(boot_.begin(), boot_.end(), head.begin()) &&
         std::equal(fat_on_medium_.begin(), fat_on_medium_.end(),
                    head.begin() + layout_.FatStart() * kSectorBytes);
}

FatTable Medium::Mount() {
  mounted_ = false;
  held_.clear();
  Sector boot;
  Read(0, boot);
  const std::optional<Layout> layout = ParseBootSector(boot);
  if (!layout || layout->total_sectors > device_.SectorCount())
    throw FatError(Errc::kBadBootSector, "");
  std::vector<std::uint8_t> first(layout->sectors_per_fat * kSectorBytes);
  Read(layout->FatStart(), first);
  FatTable table(first, layout->clusters);
  const std::uint16_t head = table.Get(0);
  if (!table.Sound() || (head & 0xFF) != layout->media || head >> 8 != 0xF)
    throw FatError(Errc::kBadFat, "");
  // A copy that differs from the first is set right by the next write of the FAT.
  std::vector<std::uint8_t> copy(first.size());
  for (std::uint32_t k = 1; k < layout->fat_count; ++k) {
    Read(layout->FatStart() + k * layout->sectors_per_fat, copy);
    for (std::uint32_t s = 0; s < layout->sectors_per_fat; ++s)
      if (!std::equal(copy.begin() + s * kSectorBytes, copy.begin() + (s + 1) * kSectorBytes,
                      first.begin() + s * kSectorBytes))
        table.MarkDirty(s);
  }
  if (ever_mounted_ && (boot != boot_ || first != fat_on_medium_)) NoteMediumChange(boot, first);
  ever_mounted_ = true;
  boot_ = boot;
  layout_ = *layout;
  fat_on_medium_ = std::move(first);
  generation_ = device_.Generation();
  mounted_ = true;
  return table;
}

void Medium::NoteMediumChange(const Sector& boot, const std::vector<std::uint8_t>& fat) {
  constexpr std::size_t kMostRemembered = 32;
  if (left_.size() >= kMostRemembered) left_.clear();
  left_[Content(boot_, fat_on_medium_)] = content_epoch_;
  const auto known = left_.find(Content(boot, fat));
  content_epoch_ = known != left_.end() ? known->second : ++epochs_;
}

}  // namespace platform::fat
