// SPDX-License-Identifier: MIT
// Keys as the keyboard hands them to the program: one character for an ordinary key,
// NUL and the scan code for an extended key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::keys {

inline std::string Extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

constexpr int kF1 = 59;
constexpr int kF10 = 68;
constexpr int kHome = 71;
constexpr int kUp = 72;
constexpr int kPgUp = 73;
constexpr int kLeft = 75;
constexpr int kRight = 77;
constexpr int kEnd = 79;
constexpr int kDown = 80;
constexpr int kPgDn = 81;
constexpr int kIns = 82;
constexpr int kDel = 83;

inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kTab = "\t";
inline const std::string kBackspace = "\b";
inline const std::string kSpace = " ";

// True for a two-character extended key with this scan code.
inline bool IsExtended(std::string_view key, int scan) {
  return key.size() == 2 && key[0] == '\0' && static_cast<unsigned char>(key[1]) == scan;
}

// The key names of key scripts and logs ("Enter", "Up", "F1", ...): name to key and back.
std::optional<std::string> FromName(std::string_view name);
// A named key's name, or the character itself for a printable key, or "#<hex>" otherwise.
std::string NameOf(std::string_view key);

}  // namespace platform::keys
