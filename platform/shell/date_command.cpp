// SPDX-License-Identifier: MIT
// date: shows the machine's date and takes a new one; an empty line keeps it.
#include <array>
#include <charconv>
#include <cstdio>

#include "platform/shell/command_line.h"
#include "platform/shell/exit_codes.h"
#include "platform/shell/internal_commands.h"
#include "platform/shell/streams.h"

namespace platform::shell {
namespace {

constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};

// "mm-dd-yy" or "mm-dd-yyyy", with "-", "/" or "." between; two-digit years 80 to 99 are 19xx.
bool ParseDate(std::string_view text, int& year, int& month, int& day) {
  std::array<int, 3> numbers{};
  std::array<std::size_t, 3> digits{};
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start || at - start > 4) return false;
    std::from_chars(text.data() + start, text.data() + at, numbers[i]);
    digits[i] = at - start;
    if (i < 2) {
      if (at >= text.size() || std::string_view("-/.").find(text[at]) == std::string_view::npos)
        return false;
      ++at;
    }
  }
  if (at != text.size()) return false;
  month = numbers[0];
  day = numbers[1];
  year = numbers[2];
  if (digits[2] <= 2) year += year >= 80 ? 1900 : 2000;
  return year >= 1980 && year <= 2099 && IsValidDate(year, month, day);
}

bool SetDate(CommandContext& context, std::string_view text) {
  int year = 0, month = 0, day = 0;
  if (!ParseDate(text, year, month, day)) return false;
  context.calendar.SetDate(year, month, day);
  return true;
}

void Refuse(CommandContext& context) {
  context.out.Write("Invalid date\r\n");
  context.status = exitcode::kCommandFailed;
}

}  // namespace

// A date that is refused fails the command; at the prompt, a later valid one mends it.
void DateCommand(CommandContext& context, std::string_view tail) {
  const std::string argument = Trim(tail);
  if (!argument.empty()) {
    if (!SetDate(context, argument)) Refuse(context);
    return;
  }
  const DateTime now = context.calendar.Now();
  char line[64];
  std::snprintf(line, sizeof line, "Current date is %s %02d-%02d-%04d\r\n",
                kWeekdays[Weekday(now)].data(), now.month, now.day, now.year);
  context.out.Write(line);
  LineInput lines(context.in, context.out);
  for (;;) {
    context.out.Write("Enter new date (mm-dd-yy): ");
    const auto typed = lines.Next();
    if (!typed) return;
    const std::string text = Trim(*typed);
    if (text.empty() || SetDate(context, text)) {
      context.status = exitcode::kDone;
      return;
    }
    Refuse(context);
  }
}

}  // namespace platform::shell
