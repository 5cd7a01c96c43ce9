// SPDX-License-Identifier: MIT
// The boot sector: its BPB (the file system's figures), the extended fields (serial, label,
// file-system type) and the signature.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/fat/diskette_kind.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/short_name.h"

namespace platform::fat {

using Sector = std::array<std::uint8_t, block::kSectorBytes>;

namespace boot {
constexpr std::size_t kOemName = 0x03;
constexpr std::size_t kBytesPerSector = 0x0B;
constexpr std::size_t kSectorsPerCluster = 0x0D;
constexpr std::size_t kReservedSectors = 0x0E;
constexpr std::size_t kFatCount = 0x10;
constexpr std::size_t kRootEntries = 0x11;
constexpr std::size_t kTotalSectors = 0x13;
constexpr std::size_t kMedia = 0x15;
constexpr std::size_t kSectorsPerFat = 0x16;
constexpr std::size_t kSectorsPerTrack = 0x18;
constexpr std::size_t kHeads = 0x1A;
constexpr std::size_t kHiddenSectors = 0x1C;
constexpr std::size_t kTotalSectors32 = 0x20;
constexpr std::size_t kDriveNumber = 0x24;
constexpr std::size_t kExtendedSignature = 0x26;
constexpr std::size_t kSerial = 0x27;
constexpr std::size_t kLabel = 0x2B;
constexpr std::size_t kFileSystemType = 0x36;
constexpr std::size_t kBootCode = 0x3E;
constexpr std::size_t kSignature = 0x1FE;
constexpr std::uint8_t kExtended = 0x29;
constexpr std::uint8_t kExtendedOld = 0x28;  // serial only
}  // namespace boot

// The figures of a FAT12 file system, or nothing when the sector holds none this code can use.
std::optional<Layout> ParseBootSector(const Sector& sector);
// Why ParseBootSector finds no file system in the sector, naming the field and what it holds
// ("3 FATs", "sector size 1024"); "" when it finds one.
std::string BootSectorProblem(const Sector& sector);
// 0 without the extended fields.
std::uint32_t BootSerial(const Sector& sector);
// Whether the sector has the field for a label.
bool HasLabelField(const Sector& sector);
void SetBootLabel(Sector& sector, const ShortName& label);
Sector MakeBootSector(const DisketteKind& kind, const ShortName& label, std::uint32_t serial);

std::uint16_t Get16(const std::uint8_t* at);
std::uint32_t Get32(const std::uint8_t* at);
void Put16(std::uint8_t* at, std::uint16_t value);
void Put32(std::uint8_t* at, std::uint32_t value);

}  // namespace platform::fat
