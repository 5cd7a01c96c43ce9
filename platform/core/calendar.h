// SPDX-License-Identifier: MIT
// The machine's date and time of day. It starts from the host's local time or from a fixed
// setting and runs on with the machine's timer; the DOS `date` command moves it, never the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/timer.h"

namespace platform {

struct DateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// 0 = Sunday ... 6 = Saturday.
int Weekday(const DateTime& when);
bool IsValidDate(int year, int month, int day);
// Seconds since 1970-01-01 00:00:00 of the same wall-clock time (no time zone involved).
std::int64_t ToEpochSeconds(const DateTime& when);
DateTime FromEpochSeconds(std::int64_t seconds);
// "YYYY-MM-DDTHH:MM:SS", as QUELM_CLOCK holds it.
std::optional<DateTime> ParseDateTime(std::string_view text);
DateTime HostLocalNow();

class Calendar {
 public:
  Calendar(Timer& timer, DateTime start);
  DateTime Now() const;
  void SetDate(int year, int month, int day);

 private:
  Timer& timer_;
  // Local wall-clock seconds at timer zero.
  std::int64_t base_seconds_;
};

}  // namespace platform
