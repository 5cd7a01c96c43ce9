// SPDX-License-Identifier: MIT
#include "platform/fat/boot_sector.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace platform::fat {
namespace {

constexpr std::uint8_t kJump[] = {0xEB, 0x3C, 0x90};
constexpr std::string_view kOemName = "QUELM1.0";
constexpr std::string_view kFat12 = "FAT12   ";
// The most clusters a FAT12 file system has.
constexpr std::uint32_t kMaxClusters = 4084;

// Started from this diskette, the PC is told that it holds no system: the code prints the
// message at its end through the BIOS, waits for a key, and asks the BIOS to boot again.
constexpr std::uint8_t kBootProgram[] = {
    0xFA,              // cli
    0x31, 0xC0,        // xor ax, ax
    0x8E, 0xD8,        // mov ds, ax
    0x8E, 0xD0,        // mov ss, ax
    0xBC, 0x00, 0x7C,  // mov sp, 0x7C00
    0xFB,              // sti
    0xBE, 0x60, 0x7C,  // mov si, 0x7C60 (the message, just after the code)
    0xAC,              // next: lodsb
    0x08, 0xC0,        // or al, al
    0x74, 0x09,        // jz wait
    0xB4, 0x0E,        // mov ah, 0x0E
    0xBB, 0x07, 0x00,  // mov bx, 7
    0xCD, 0x10,        // int 0x10
    0xEB, 0xF2,        // jmp next
    0x31, 0xC0,        // wait: xor ax, ax
    0xCD, 0x16,        // int 0x16
    0xCD, 0x19,        // int 0x19
};
constexpr std::string_view kBootMessage =
    "\r\nThis diskette holds no system.\r\nReplace it and press any key\r\n";
constexpr std::size_t kBootMessageAt = boot::kBootCode + sizeof(kBootProgram);
static_assert(kBootMessageAt == 0x60 && kBootMessageAt + kBootMessage.size() < boot::kSignature);

bool PowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

std::uint16_t Get16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
std::uint32_t Get32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(Get16(at)) | static_cast<std::uint32_t>(Get16(at + 2)) << 16;
}
void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t value) {
  Put16(at, static_cast<std::uint16_t>(value));
  Put16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

namespace {

std::string Hex(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[(value >> 4) & 0xF] + kDigits[value & 0xF];
}

// The boot sector's checks in order, each with the words that name its field and what the
// field holds; `problem` (when given) takes the words of the first check that fails.
std::optional<Layout> Checked(const Sector& sector, std::string* problem) {
  const auto refuse = [problem](const std::string& words) -> std::optional<Layout> {
    if (problem) *problem = words;
    return std::nullopt;
  };
  const std::uint8_t* s = sector.data();
  const auto n = [](std::uint32_t value) { return std::to_string(value); };
  if (s[0] != 0xEB && s[0] != 0xE9) return refuse("no jump at byte 0 (" + Hex(s[0]) + ")");
  const std::uint16_t sector_bytes = Get16(s + boot::kBytesPerSector);
  if (sector_bytes != block::kSectorBytes) return refuse("sector size " + n(sector_bytes));
  Layout layout;
  layout.sectors_per_cluster = s[boot::kSectorsPerCluster];
  layout.reserved_sectors = Get16(s + boot::kReservedSectors);
  layout.fat_count = s[boot::kFatCount];
  layout.root_entries = Get16(s + boot::kRootEntries);
  layout.total_sectors = Get16(s + boot::kTotalSectors);
  if (layout.total_sectors == 0) layout.total_sectors = Get32(s + boot::kTotalSectors32);
  layout.media = s[boot::kMedia];
  layout.sectors_per_fat = Get16(s + boot::kSectorsPerFat);
  if (!PowerOfTwo(layout.sectors_per_cluster))
    return refuse(n(layout.sectors_per_cluster) + " sectors per cluster");
  if (layout.reserved_sectors == 0) return refuse("0 reserved sectors");
  if (layout.fat_count == 0 || layout.fat_count > 2) return refuse(n(layout.fat_count) + " FATs");
  if (layout.root_entries == 0 || layout.root_entries % 16 != 0)
    return refuse(n(layout.root_entries) + " root directory entries");
  if (layout.sectors_per_fat == 0) return refuse("0 sectors per FAT");
  if (layout.media < 0xF0) return refuse("media descriptor " + Hex(layout.media));
  if (layout.DataStart() >= layout.total_sectors)
    return refuse(n(layout.total_sectors) + " sectors in all, none left for data");
  layout.clusters = (layout.total_sectors - layout.DataStart()) / layout.sectors_per_cluster;
  if (layout.clusters > kMaxClusters)
    return refuse(n(layout.clusters) + " clusters, more than FAT12 holds");
  // The FAT must hold an entry for every cluster, at a byte and a half each.
  const std::uint32_t fat_bytes = layout.sectors_per_fat * block::kSectorBytes;
  if (layout.clusters == 0) return refuse("no whole cluster for data");
  if ((layout.clusters + 2) * 3 / 2 + 1 > fat_bytes)
    return refuse(n(layout.sectors_per_fat) + " sectors per FAT for " + n(layout.clusters) +
                  " clusters");
  return layout;
}

}  // namespace

std::optional<Layout> ParseBootSector(const Sector& sector) { return Checked(sector, nullptr); }

std::string BootSectorProblem(const Sector& sector) {
  std::string problem;
  Checked(sector, &problem);
  return problem;
}

std::uint32_t BootSerial(const Sector& sector) {
  const std::uint8_t signature = sector[boot::kExtendedSignature];
  if (signature != boot::kExtended && signature != boot::kExtendedOld) return 0;
  return Get32(sector.data() + boot::kSerial);
}

bool HasLabelField(const Sector& sector) {
  return sector[boot::kExtendedSignature] == boot::kExtended;
}

void SetBootLabel(Sector& sector, const ShortName& label) {
  std::copy(label.begin(), label.end(), sector.begin() + boot::kLabel);
}

Sector MakeBootSector(const DisketteKind& kind, const ShortName& label, std::uint32_t serial) {
  Sector sector{};
  std::uint8_t* s = sector.data();
  std::copy(std::begin(kJump), std::end(kJump), s);
  std::copy(kOemName.begin(), kOemName.end(), s + boot::kOemName);
  Put16(s + boot::kBytesPerSector, block::kSectorBytes);
  s[boot::kSectorsPerCluster] = static_cast<std::uint8_t>(kind.sectors_per_cluster);
  Put16(s + boot::kReservedSectors, DisketteKind::kReservedSectors);
  s[boot::kFatCount] = DisketteKind::kFatCount;
  Put16(s + boot::kRootEntries, static_cast<std::uint16_t>(kind.root_entries));
  Put16(s + boot::kTotalSectors, static_cast<std::uint16_t>(kind.TotalSectors()));
  s[boot::kMedia] = kind.media;
  Put16(s + boot::kSectorsPerFat, static_cast<std::uint16_t>(kind.sectors_per_fat));
  Put16(s + boot::kSectorsPerTrack, static_cast<std::uint16_t>(kind.sectors_per_track));
  Put16(s + boot::kHeads, static_cast<std::uint16_t>(kind.sides));
  s[boot::kDriveNumber] = 0x00;
  s[boot::kExtendedSignature] = boot::kExtended;
  Put32(s + boot::kSerial, serial);
  SetBootLabel(sector, label);
  std::copy(kFat12.begin(), kFat12.end(), s + boot::kFileSystemType);
  std::copy(std::begin(kBootProgram), std::end(kBootProgram), s + boot::kBootCode);
  std::copy(kBootMessage.begin(), kBootMessage.end(), s + kBootMessageAt);
  s[boot::kSignature] = 0x55;
  s[boot::kSignature + 1] = 0xAA;
  return sector;
}

}  // namespace platform::fat
