// SPDX-License-Identifier: MIT
// Small text routines the whole system shares: DOS upper-casing, trimming blanks, cutting a
// path into its folder and its name.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The ASCII letters a to z upper-cased, as DOS does with names; every other byte, code page
// 437 letters above 127 included, stays as it is. Inline: it runs for every character of every
// name looked up.
constexpr char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string UpperCase(std::string_view text);

// `text` without the characters of `blanks` at its start, at its end, or at both.
inline constexpr std::string_view kBlankAndTab = " \t";
std::string_view TrimLeft(std::string_view text, std::string_view blanks = kBlankAndTab);
std::string_view TrimRight(std::string_view text, std::string_view blanks = kBlankAndTab);
std::string_view Trim(std::string_view text, std::string_view blanks = kBlankAndTab);

// A path cut after its last separator: the folder keeps it ("c:\data\" and "*.*", "a:" and
// "x.lzh"); a path without a separator is all name.
inline constexpr std::string_view kDosSeparators = "\\:";
// The separators the command interpreter accepts as well.
inline constexpr std::string_view kDosOrSlashSeparators = "\\/:";
struct PathParts {
  std::string_view folder;
  std::string_view name;
};
PathParts SplitPath(std::string_view path, std::string_view separators = kDosSeparators);

}  // namespace platform
