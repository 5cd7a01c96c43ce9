// SPDX-License-Identifier: MIT
// Writes a fresh FAT12 file system of a diskette kind: the boot sector, both FATs and an empty
// root directory (with the volume-label entry when a label is given). Data sectors are left as
// they are, as a quick format leaves them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/block/block_device.h"
#include "platform/core/calendar.h"
#include "platform/fat/diskette_kind.h"
#include "platform/fat/fat_volume.h"

namespace platform::fat {

// The serial number DOS gives a diskette formatted at `when`: the low word adds month/day to
// seconds/hundredths, the high word adds hour/minute to the year (each pair as two bytes).
std::uint32_t SerialFor(const DateTime& when, int hundredths = 0);

struct FormatRequest {
  const DisketteKind* kind = nullptr;
  std::string_view label;  // "" for none; at most 11 characters
  std::uint32_t serial = 0;
  Stamp label_stamp;
};

// Throws FatError: a device fault the handler does not retry, kGeneralFailure for a medium
// smaller than the kind, kInvalidName for a label that is no 8.3-style label.
void Format(block::BlockDevice& device, const FormatRequest& request,
            const FaultHandler& handler = {});

}  // namespace platform::fat
