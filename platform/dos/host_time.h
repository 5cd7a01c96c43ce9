// SPDX-License-Identifier: MIT
// Host file times (seconds since the epoch) against the machine's local date and time.
#pragma once

#include <cstdint>

#include "platform/core/calendar.h"

namespace platform::dos {

DateTime LocalFromUnix(std::int64_t unix_time);
std::int64_t UnixFromLocal(const DateTime& when);

}  // namespace platform::dos
