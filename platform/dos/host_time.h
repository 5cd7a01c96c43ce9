// SPDX-License-Identifier: MIT
// Host file times (seconds since the epoch) against the machine's local date and time, and
// against the DOS stamps of a FAT directory.
#pragma once

#include <cstdint>

#include "platform/core/calendar.h"
#include "platform/core/dos_stamp.h"

namespace platform::dos {

DateTime LocalFromUnix(std::int64_t unix_time);
std::int64_t UnixFromLocal(const DateTime& when);
// The DOS stamp of a host file time, and the host file time of a stamp, in local time.
FileStamp StampOfUnix(std::int64_t unix_time);
std::int64_t UnixOfStamp(FileStamp stamp);

}  // namespace platform::dos
