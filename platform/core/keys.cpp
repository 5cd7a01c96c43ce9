// SPDX-License-Identifier: MIT
#include "platform/core/keys.h"

#include <array>
#include <cstdio>

namespace platform::keys {
namespace {

struct NamedKey {
  std::string_view name;
  std::string key;
};

const std::array<NamedKey, 25>& NamedKeys() {
  static const std::array<NamedKey, 25> table = {{
      {"Enter", kEnter},
      {"Esc", kEsc},
      {"Tab", kTab},
      {"Backspace", kBackspace},
      {"Space", kSpace},
      {"Up", Extended(kUp)},
      {"Down", Extended(kDown)},
      {"Left", Extended(kLeft)},
      {"Right", Extended(kRight)},
      {"Home", Extended(kHome)},
      {"End", Extended(kEnd)},
      {"PgUp", Extended(kPgUp)},
      {"PgDn", Extended(kPgDn)},
      {"Ins", Extended(kIns)},
      {"Del", Extended(kDel)},
      {"F1", Extended(kF1)},
      {"F2", Extended(kF1 + 1)},
      {"F3", Extended(kF1 + 2)},
      {"F4", Extended(kF1 + 3)},
      {"F5", Extended(kF1 + 4)},
      {"F6", Extended(kF1 + 5)},
      {"F7", Extended(kF1 + 6)},
      {"F8", Extended(kF1 + 7)},
      {"F9", Extended(kF1 + 8)},
      {"F10", Extended(kF10)},
  }};
  return table;
}

}  // namespace

std::optional<std::string> FromName(std::string_view name) {
  for (const auto& entry : NamedKeys())
    if (entry.name == name) return entry.key;
  return std::nullopt;
}

std::string NameOf(std::string_view key) {
  for (const auto& entry : NamedKeys())
    if (entry.key == key) return std::string(entry.name);
  if (key.size() == 1 && key[0] > ' ' && key[0] < 0x7f) return std::string(key);
  std::string hex = "#";
  for (unsigned char c : key) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", c);
    hex += buf;
  }
  return hex;
}

}  // namespace platform::keys
