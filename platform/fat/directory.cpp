// SPDX-License-Identifier: MIT
#include "platform/fat/directory.h"

#include <algorithm>

#include "platform/fat/boot_sector.h"

namespace platform::fat {

bool IsLongNamePart(const std::uint8_t* entry) {
  return entry[0] != slot::kEnd && entry[0] != slot::kFree &&
         (entry[slot::kAttributes] & 0x3F) == slot::kLongName;
}

bool InUse(const std::uint8_t* entry) {
  return entry[0] != slot::kEnd && entry[0] != slot::kFree && !IsLongNamePart(entry);
}

ShortName NameOf(const std::uint8_t* entry) {
  ShortName name;
  std::copy(entry, entry + name.size(), name.begin());
  return name;
}

Entry Decode(const std::uint8_t* entry, EntryRef ref) {
  Entry decoded;
  decoded.name = UnpackName(NameOf(entry));
  decoded.attributes = entry[slot::kAttributes];
  decoded.stamp = {Get16(entry + slot::kDate), Get16(entry + slot::kTime)};
  decoded.first_cluster = Get16(entry + slot::kFirstCluster);
  decoded.size = Get32(entry + slot::kSize);
  decoded.ref = ref;
  return decoded;
}

void Encode(std::uint8_t* entry, const ShortName& name, std::uint8_t attributes, Stamp stamp,
            std::uint16_t first_cluster, std::uint32_t size) {
  std::fill(entry, entry + slot::kBytes, 0);
  std::copy(name.begin(), name.end(), entry);
  entry[slot::kAttributes] = attributes;
  Put16(entry + slot::kTime, stamp.time);
  Put16(entry + slot::kDate, stamp.date);
  Put16(entry + slot::kFirstCluster, first_cluster);
  Put32(entry + slot::kSize, size);
}

}  // namespace platform::fat
