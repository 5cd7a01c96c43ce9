// SPDX-License-Identifier: MIT
#include "platform/fat/short_name.h"

#include <algorithm>

namespace platform::fat {
namespace {

constexpr std::uint8_t kFreeMark = 0xE5;
constexpr std::uint8_t kFreeMarkStandIn = 0x05;
constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]|";

bool Allowed(unsigned char c, bool blank_allowed) {
  if (c < 0x20) return false;
  if (c == ' ') return blank_allowed;
  return kForbidden.find(static_cast<char>(c)) == std::string_view::npos;
}

bool Fill(std::string_view part, std::size_t width, bool blank_allowed, std::uint8_t* out) {
  if (part.size() > width) return false;
  for (char c : part)
    if (!Allowed(static_cast<unsigned char>(c), blank_allowed)) return false;
  std::copy(part.begin(), part.end(), out);
  return true;
}

std::string Trimmed(const std::uint8_t* bytes, std::size_t width) {
  std::string text(bytes, bytes + width);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

std::optional<ShortName> PackName(std::string_view name) {
  ShortName packed;
  packed.fill(' ');
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), packed.begin());
    return packed;
  }
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || !Fill(base, 8, false, packed.data()) ||
      !Fill(extension, 3, false, packed.data() + 8))
    return std::nullopt;
  if (packed[0] == kFreeMark) packed[0] = kFreeMarkStandIn;
  return packed;
}

std::string UnpackName(const ShortName& packed) {
  ShortName bytes = packed;
  if (bytes[0] == kFreeMarkStandIn) bytes[0] = kFreeMark;
  std::string name = Trimmed(bytes.data(), 8);
  const std::string extension = Trimmed(bytes.data() + 8, 3);
  if (!extension.empty()) name += "." + extension;
  return name;
}

std::optional<ShortName> PackLabel(std::string_view label) {
  ShortName packed;
  packed.fill(' ');
  if (label.empty() || label.front() == ' ' || !Fill(label, 11, true, packed.data()))
    return std::nullopt;
  if (packed[0] == kFreeMark) packed[0] = kFreeMarkStandIn;
  return packed;
}

std::string UnpackLabel(const ShortName& packed) {
  ShortName bytes = packed;
  if (bytes[0] == kFreeMarkStandIn) bytes[0] = kFreeMark;
  return Trimmed(bytes.data(), 11);
}

std::uint8_t LongNameChecksum(const ShortName& packed) {
  std::uint8_t sum = 0;
  for (std::uint8_t byte : packed)
    sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + byte);
  return sum;
}

}  // namespace platform::fat
