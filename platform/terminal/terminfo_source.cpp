// SPDX-License-Identifier: MIT
#include "platform/terminal/terminfo_source.h"

#include <term.h>

#include <regex>

namespace platform::terminal::terminfo {

bool Load(const char* term) {
  // Each setupterm makes a new terminal and forgets the one before: let that one go first, as
  // nothing read from it is kept (the strings are copied out).
  if (cur_term != nullptr) del_curterm(cur_term);
  int status = 0;
  if (setupterm(term, -1, &status) != 0) return false;
  return status == 1;
}

std::optional<std::string> String(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0')
    return std::nullopt;
  // Padding ("$<5>") is for terminals that need delays; ours are written to directly.
  static const std::regex padding(R"(\$<[0-9.*/]*>)");
  return std::regex_replace(std::string(value), padding, "");
}

int Number(const char* name) { return tigetnum(name); }

std::string Format(const std::string& capability, int first, int second) {
  const char* result = tiparm(capability.c_str(), first, second);
  return result ? std::string(result) : std::string();
}

}  // namespace platform::terminal::terminfo
