// SPDX-License-Identifier: MIT
// What DOS keeps of a file in its directory entry, for the FAT volumes and the DOS services
// alike: the packed date and time words, and the attribute bits.
#pragma once

#include <cstdint>

#include "platform/core/calendar.h"

namespace platform {

// DOS packed date and time words (date: year-1980 << 9 | month << 5 | day; time: hour << 11 |
// minute << 5 | seconds / 2), local time to two seconds.
struct FileStamp {
  std::uint16_t date = 0x21;  // 1980-01-01
  std::uint16_t time = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of a date and time, held to 1980-01-01 ... 2107-12-31 23:59:58.
FileStamp PackStamp(const DateTime& when);
// The date and time of a stamp, its fields held to what a date may be.
DateTime UnpackStamp(FileStamp stamp);

namespace attr {
constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kSystem = 0x04;
constexpr std::uint8_t kVolume = 0x08;
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kArchive = 0x20;
}  // namespace attr

}  // namespace platform
