// SPDX-License-Identifier: MIT
// Directory entries as the medium holds them: 32 bytes each, read a directory at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/fat/fat_volume.h"
#include "platform/fat/short_name.h"

namespace platform::fat {

namespace slot {
constexpr std::size_t kBytes = kEntryBytes;
constexpr std::size_t kPerSector = block::kSectorBytes / kBytes;
constexpr std::size_t kName = 0;
constexpr std::size_t kAttributes = 11;
constexpr std::size_t kLongChecksum = 13;  // in a long-name entry
constexpr std::size_t kTime = 22;
constexpr std::size_t kDate = 24;
constexpr std::size_t kFirstCluster = 26;
constexpr std::size_t kSize = 28;
constexpr std::uint8_t kEnd = 0x00;   // first byte: this and every later entry are unused
constexpr std::uint8_t kFree = 0xE5;  // first byte: a deleted entry
constexpr std::uint8_t kLongName = 0x0F;
constexpr std::uint8_t kLastLongPart = 0x40;  // in a long-name entry's first byte
}  // namespace slot

// One directory's entries and the sectors they came from.
struct DirImage {
  std::uint16_t cluster = 0;  // 0: the root
  std::vector<std::uint32_t> sectors;
  std::vector<std::uint8_t> bytes;

  std::size_t Slots() const { return bytes.size() / slot::kBytes; }
  std::uint8_t* Slot(std::size_t index) { return bytes.data() + index * slot::kBytes; }
  const std::uint8_t* Slot(std::size_t index) const { return bytes.data() + index * slot::kBytes; }
  EntryRef Ref(std::size_t index) const {
    return {sectors[index / slot::kPerSector],
            static_cast<std::uint16_t>(index % slot::kPerSector)};
  }
  std::span<const std::uint8_t> SectorOf(std::size_t index) const {
    return std::span(bytes).subspan(index / slot::kPerSector * block::kSectorBytes,
                                    block::kSectorBytes);
  }
};

// Whether a slot holds an 8.3 entry of a file, folder or label (not free, not a long name).
bool InUse(const std::uint8_t* entry);
bool IsLongNamePart(const std::uint8_t* entry);
ShortName NameOf(const std::uint8_t* entry);
Entry Decode(const std::uint8_t* entry, EntryRef ref);
// A fresh entry: everything not given is zero.
void Encode(std::uint8_t* entry, const ShortName& name, std::uint8_t attributes, Stamp stamp,
            std::uint16_t first_cluster, std::uint32_t size);

}  // namespace platform::fat
