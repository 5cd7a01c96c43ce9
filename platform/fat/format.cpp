// SPDX-License-Identifier: MIT
#include "platform/fat/format.h"

#include <vector>

#include "platform/fat/boot_sector.h"
#include "platform/fat/directory.h"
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
  // The boot sector, both FATs and the root directory, written as one piece.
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
  Retrying(handler, true, [&] { return device.Write(0, system); });
  Retrying(handler, true, [&] { return device.Flush(); });
}

}  // namespace platform::fat
