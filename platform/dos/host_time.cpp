// SPDX-License-Identifier: MIT
#include "platform/dos/host_time.h"

#include <ctime>

namespace platform::dos {

DateTime LocalFromUnix(std::int64_t unix_time) {
  const std::time_t t = static_cast<std::time_t>(unix_time);
  std::tm local{};
  localtime_r(&t, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::int64_t UnixFromLocal(const DateTime& when) {
  std::tm local{};
  local.tm_year = when.year - 1900;
  local.tm_mon = when.month - 1;
  local.tm_mday = when.day;
  local.tm_hour = when.hour;
  local.tm_min = when.minute;
  local.tm_sec = when.second;
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

FileStamp StampOfUnix(std::int64_t unix_time) { return PackStamp(LocalFromUnix(unix_time)); }

std::int64_t UnixOfStamp(FileStamp stamp) { return UnixFromLocal(UnpackStamp(stamp)); }

}  // namespace platform::dos
