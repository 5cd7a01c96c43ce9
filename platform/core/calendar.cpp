// SPDX-License-Identifier: MIT
#include "platform/core/calendar.h"

#include <charconv>
#include <ctime>

namespace platform {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil-days method).
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool ReadNumber(std::string_view text, std::size_t at, std::size_t width, int& out) {
  if (at + width > text.size()) return false;
  for (std::size_t i = at; i < at + width; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  std::from_chars(text.data() + at, text.data() + at + width, out);
  return true;
}

}  // namespace

int Weekday(const DateTime& when) {
  const std::int64_t days = DaysFromCivil(when.year, when.month, when.day);
  return static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

bool IsValidDate(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

std::int64_t ToEpochSeconds(const DateTime& when) {
  return DaysFromCivil(when.year, when.month, when.day) * 86400 + when.hour * 3600 +
         when.minute * 60 + when.second;
}

DateTime FromEpochSeconds(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  DateTime when;
  CivilFromDays(days, when.year, when.month, when.day);
  when.hour = static_cast<int>(rest / 3600);
  when.minute = static_cast<int>(rest / 60 % 60);
  when.second = static_cast<int>(rest % 60);
  return when;
}

std::optional<DateTime> ParseDateTime(std::string_view text) {
  DateTime when;
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  if (!ReadNumber(text, 0, 4, when.year) || !ReadNumber(text, 5, 2, when.month) ||
      !ReadNumber(text, 8, 2, when.day) || !ReadNumber(text, 11, 2, when.hour) ||
      !ReadNumber(text, 14, 2, when.minute) || !ReadNumber(text, 17, 2, when.second))
    return std::nullopt;
  if (!IsValidDate(when.year, when.month, when.day) || when.hour > 23 || when.minute > 59 ||
      when.second > 59)
    return std::nullopt;
  return when;
}

DateTime HostLocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

Calendar::Calendar(Timer& timer, DateTime start)
    : timer_(timer), base_seconds_(ToEpochSeconds(start) - timer.NowMicros() / 1000000) {}

DateTime Calendar::Now() const {
  return FromEpochSeconds(base_seconds_ + timer_.NowMicros() / 1000000);
}

void Calendar::SetDate(int year, int month, int day) {
  DateTime now = Now();
  const std::int64_t shift =
      (DaysFromCivil(year, month, day) - DaysFromCivil(now.year, now.month, now.day)) * 86400;
  base_seconds_ += shift;
}

}  // namespace platform
