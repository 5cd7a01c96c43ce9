// SPDX-License-Identifier: MIT
#include "platform/dos/names.h"

#include <algorithm>
#include <array>

#include "platform/core/text.h"

namespace platform::dos {
namespace {

constexpr std::string_view kPunctuationAllowed = "!#$%&'()-@^_`{}~";

// The 11-character field form of a name or a pattern: 8 for the name, 3 for the extension.
std::array<char, 11> Fields(std::string_view name, bool pattern) {
  std::array<char, 11> out;
  out.fill(' ');
  const std::size_t dot = name == "." || name == ".." ? std::string_view::npos : name.rfind('.');
  const std::string_view stem = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  auto fill = [&](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
      if (pattern && part[i] == '*') {
        for (std::size_t j = i; j < width; ++j) out[at + j] = '?';
        return;
      }
      out[at + i] = UpperChar(part[i]);
    }
  };
  fill(stem, 0, 8);
  fill(ext, 8, 3);
  return out;
}

}  // namespace

bool IsNameChar(unsigned char c) {
  if (c >= 128) return true;
  // By hand, as it runs for every character of every name: isalnum asks the locale.
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return kPunctuationAllowed.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsShortName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  const std::size_t dot = name.find('.');
  const std::string_view stem = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (stem.empty() || stem.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (std::string_view part : {stem, ext})
    for (char c : part)
      if (!IsNameChar(static_cast<unsigned char>(c))) return false;
  return true;
}

std::optional<std::string> ShortenTyped(std::string_view name) {
  const std::size_t dot = name.find('.');
  std::string_view stem = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (stem.empty()) return std::nullopt;
  for (std::string_view part : {stem, ext})
    for (char c : part)
      if (!IsNameChar(static_cast<unsigned char>(c))) return std::nullopt;
  std::string out = UpperCase(stem.substr(0, 8));
  if (!ext.empty()) out += "." + UpperCase(ext.substr(0, 3));
  return out;
}

AliasParts AliasBase(std::string_view long_name) {
  std::size_t dot = long_name.rfind('.');
  if (dot == 0) dot = std::string_view::npos;  // ".profile" has no extension
  auto clean = [](std::string_view part, std::size_t width) {
    std::string out;
    for (char c : part) {
      if (out.size() == width) break;
      const unsigned char u = static_cast<unsigned char>(c);
      if (c == ' ' || c == '.') continue;
      out += IsNameChar(u) ? UpperChar(c) : '_';
    }
    return out;
  };
  AliasParts parts;
  parts.stem = clean(long_name.substr(0, dot), 6);
  if (dot != std::string_view::npos) parts.extension = clean(long_name.substr(dot + 1), 3);
  if (parts.stem.empty()) parts.stem = "_";
  return parts;
}

std::string MakeAlias(const AliasParts& parts, int number) {
  const std::string tail = "~" + std::to_string(number);
  std::string name = parts.stem.substr(0, 8 - std::min<std::size_t>(tail.size(), 7)) + tail;
  if (!parts.extension.empty()) name += "." + parts.extension;
  return name;
}

bool WildcardMatch(std::string_view pattern, std::string_view short_name) {
  if (pattern == "*.*") return true;
  const auto want = Fields(pattern, true);
  const auto have = Fields(short_name, false);
  for (std::size_t i = 0; i < want.size(); ++i)
    if (want[i] != '?' && want[i] != have[i]) return false;
  return true;
}

bool MatchesEverything(std::string_view pattern) {
  const auto fields = Fields(pattern, true);
  return std::all_of(fields.begin(), fields.end(), [](char c) { return c == '?'; });
}

// Compared by hand, as these run on every path: find_first_of and find_last_of look each
// character up in the set with a library call.
bool HasWildcards(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return c == '*' || c == '?'; });
}

bool NamesADevice(std::string_view name) {
  static constexpr std::string_view kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "COM1",
                                                  "COM2", "COM3", "COM4", "COM5", "COM6",   "COM7",
                                                  "COM8", "COM9", "LPT1", "LPT2", "LPT3",   "LPT4",
                                                  "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  const std::string upper = UpperCase(name.substr(0, name.find_first_of(".:")));
  return std::find(std::begin(kDevices), std::end(kDevices), upper) != std::end(kDevices);
}

bool IsFileShortName(std::string_view name) { return IsShortName(name) && !NamesADevice(name); }

std::optional<std::string> DeviceName(std::string_view path) {
  // kDosOrSlashSeparators, one by one.
  const auto last = std::find_if(path.rbegin(), path.rend(),
                                 [](char c) { return c == '\\' || c == '/' || c == ':'; });
  const std::string_view name = path.substr(static_cast<std::size_t>(path.rend() - last));
  const std::string_view stem = name.substr(0, name.find('.'));
  if (stem.size() != 3) return std::nullopt;  // every device name has three letters
  const std::string upper = UpperCase(stem);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"})
    if (upper == device) return upper;
  return std::nullopt;
}

}  // namespace platform::dos
