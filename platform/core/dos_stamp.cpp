// SPDX-License-Identifier: MIT
#include "platform/core/dos_stamp.h"

#include <algorithm>

namespace platform {

FileStamp PackStamp(const DateTime& when) {
  DateTime at = when;
  if (at.year < 1980) at = DateTime{};
  if (at.year > 2107) at = DateTime{2107, 12, 31, 23, 59, 58};
  FileStamp stamp;
  stamp.date = static_cast<std::uint16_t>(((at.year - 1980) << 9) | (at.month << 5) | at.day);
  stamp.time = static_cast<std::uint16_t>((at.hour << 11) | (at.minute << 5) | (at.second / 2));
  return stamp;
}

DateTime UnpackStamp(FileStamp stamp) {
  DateTime when;
  when.year = 1980 + (stamp.date >> 9);
  when.month = std::clamp((stamp.date >> 5) & 15, 1, 12);
  when.day = std::max(stamp.date & 31, 1);
  when.hour = std::min(stamp.time >> 11, 23);
  when.minute = std::min((stamp.time >> 5) & 63, 59);
  when.second = std::min((stamp.time & 31) * 2, 58);
  return when;
}

}  // namespace platform
