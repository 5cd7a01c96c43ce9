// SPDX-License-Identifier: MIT
// The stamp of a FAT12 image's volume label, read from its bytes: the root directory's first
// entry, where a format puts the label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/dos_stamp.h"

namespace platform::testing {

inline FileStamp LabelStampOf(const std::string& image) {
  const auto word = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(image.at(at)) |
                                      static_cast<unsigned char>(image.at(at + 1)) << 8);
  };
  // Reserved sectors, then the FATs, then the root directory.
  const std::size_t root =
      (word(14) + static_cast<unsigned char>(image.at(16)) * std::size_t{word(22)}) * word(11);
  return FileStamp{word(root + 24), word(root + 22)};
}

}  // namespace platform::testing
