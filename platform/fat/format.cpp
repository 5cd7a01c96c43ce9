// SPDX-License-Identifier: MIT
#include "platform/fat/format.h"

#include <optional>
#include <set>
#include <vector>

#include "platform/fat/boot_sector.h"
#include "platform/fat/directory.h"
#include "platform/fat/fat_table.h"
#include "platform/fat/short_name.h"

namespace platform::fat {
namespace {

using block::Fault;

constexpr std::string_view kNoLabel = "NO NAME";

template <typename Io>
void Retrying(const FaultHandler& handler, bool writing, Io io) {
  for (;;) {
    const Fault fault = io();
    if (fault == Fault::kNone) return;
    if (fault == Fault::kChanged) continue;  // a format writes over whatever is there
    if (!handler || !handler(fault, writing)) throw FatError(ErrcOf(fault), "");
  }
}

bool SameLayout(const Layout& a, const Layout& b) {
  return a.reserved_sectors == b.reserved_sectors && a.fat_count == b.fat_count &&
         a.sectors_per_fat == b.sectors_per_fat && a.clusters == b.clusters;
}

// The new system area over a file system of the same layout, so that a stop anywhere leaves
// that file system with at most lost clusters: the root directory first (what it led to is
// lost), then each FAT copy (its changing entries led to by nothing now), the new boot sector
// last (the file system's figures, serial and label change at once). Over anything else, the
// same order, each FAT ascending.
void WriteInOrder(block::BlockDevice& device, const FaultHandler& handler, const Layout& layout,
                  const std::vector<std::uint8_t>& system) {
  auto write = [&](std::uint32_t first, std::uint32_t count) {
    const std::span<const std::uint8_t> piece(system.data() + first * block::kSectorBytes,
                                              count * block::kSectorBytes);
    Retrying(handler, true, [&] { return device.Write(first, piece); });
  };
  Sector old_boot{};
  std::optional<Layout> old;
  if (device.Read(0, old_boot) == Fault::kNone) {
    // Written back as it is first: a medium whose boot sector takes no write is refused before
    // anything on it changed.
    Retrying(handler, true, [&] { return device.Write(0, old_boot); });
    old = ParseBootSector(old_boot);
  }
  if (old && !SameLayout(*old, layout)) old.reset();
  write(layout.RootStart(), layout.RootSectors());
  const std::size_t fat_bytes = std::size_t{layout.sectors_per_fat} * block::kSectorBytes;
  std::set<std::uint32_t> sectors;
  for (std::uint32_t s = 0; s < layout.sectors_per_fat; ++s) sectors.insert(s);
  for (std::uint32_t k = 0; k < layout.fat_count; ++k) {
    const std::uint32_t start = layout.FatStart() + k * layout.sectors_per_fat;
    const auto* fresh = system.data() + std::size_t{start} * block::kSectorBytes;
    const FatTable now(std::vector<std::uint8_t>(fresh, fresh + fat_bytes), layout.clusters);
    std::vector<std::uint8_t> was(fat_bytes);
    std::vector<std::uint32_t> order(sectors.begin(), sectors.end());
    if (old && device.Read(start, was) == Fault::kNone)
      order = SafeSectorOrder(FatTable(std::move(was), layout.clusters), now, sectors);
    for (const auto& [first, count] : SectorRuns(order)) write(start + first, count);
  }
  write(0, layout.FatStart());
}

}  // namespace

std::uint32_t SerialFor(const DateTime& when, int hundredths) {
  const std::uint16_t month_day = static_cast<std::uint16_t>(when.month << 8 | when.day);
  const std::uint16_t seconds = static_cast<std::uint16_t>(when.second << 8 | hundredths);
  const std::uint16_t hour_minute = static_cast<std::uint16_t>(when.hour << 8 | when.minute);
  const std::uint16_t low = static_cast<std::uint16_t>(month_day + seconds);
  const std::uint16_t high = static_cast<std::uint16_t>(hour_minute + when.year);
  return static_cast<std::uint32_t>(high) << 16 | low;
}

void Format(block::BlockDevice& device, const FormatRequest& request, const FaultHandler& handler) {
  const DisketteKind& kind = *request.kind;
  std::optional<ShortName> label = PackLabel(request.label.empty() ? kNoLabel : request.label);
  if (!label) throw FatError(Errc::kInvalidName, std::string(request.label));
  Retrying(handler, false, [&] { return device.Probe(); });
  if (device.SectorCount() < kind.TotalSectors())
    throw FatError(Errc::kGeneralFailure, "the medium is smaller than " + std::string(kind.name));
  // The boot sector, both FATs and the root directory.
  const Layout layout = kind.layout();
  std::vector<std::uint8_t> system(layout.DataStart() * block::kSectorBytes, 0);
  const Sector boot = MakeBootSector(kind, *label, request.serial);
  std::copy(boot.begin(), boot.end(), system.begin());
  for (std::uint32_t k = 0; k < layout.fat_count; ++k) {
    std::uint8_t* fat =
        system.data() + (layout.FatStart() + k * layout.sectors_per_fat) * block::kSectorBytes;
    fat[0] = kind.media;
    fat[1] = 0xFF;
    fat[2] = 0xFF;
  }
  if (!request.label.empty()) {
    std::uint8_t* root = system.data() + layout.RootStart() * block::kSectorBytes;
    Encode(root, *label, attr::kVolume, request.label_stamp, 0, 0);
  }
  WriteInOrder(device, handler, layout, system);
  Retrying(handler, true, [&] { return device.Flush(); });
}

}  // namespace platform::fat
