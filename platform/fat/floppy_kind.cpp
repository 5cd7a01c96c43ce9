// SPDX-License-Identifier: MIT
#include "platform/fat/floppy_kind.h"

#include <array>
#include <cctype>
#include <string>

namespace platform::fat {
namespace {

using block::FloppyGeometries;

// The figures DOS formats each kind with.
const std::array<FloppyKind, 8> kKinds = {{
    {KindId::k160K, FloppyGeometries()[0], 0xFE, 1, 64, 1},
    {KindId::k180K, FloppyGeometries()[1], 0xFC, 1, 64, 2},
    {KindId::k320K, FloppyGeometries()[2], 0xFF, 2, 112, 1},
    {KindId::k360K, FloppyGeometries()[3], 0xFD, 2, 112, 2},
    {KindId::k720K, FloppyGeometries()[4], 0xF9, 2, 112, 3},
    {KindId::k1200K, FloppyGeometries()[5], 0xF9, 1, 224, 7},
    {KindId::k1440K, FloppyGeometries()[6], 0xF0, 1, 224, 9},
    {KindId::k2880K, FloppyGeometries()[7], 0xF0, 2, 240, 9},
}};

// Other spellings of the kinds' names.
constexpr std::array<std::pair<std::string_view, KindId>, 3> kAliases = {{
    {"1200K", KindId::k1200K},
    {"1440K", KindId::k1440K},
    {"2880K", KindId::k2880K},
}};

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace

std::span<const FloppyKind> FloppyKinds() { return kKinds; }

const FloppyKind& KindOf(KindId id) { return kKinds[static_cast<int>(id)]; }

const FloppyKind* KindNamed(std::string_view name) {
  const std::string upper = Upper(name);
  for (const FloppyKind& kind : kKinds)
    if (kind.geometry.name == upper) return &kind;
  for (const auto& [alias, id] : kAliases)
    if (alias == upper) return &KindOf(id);
  return nullptr;
}

const FloppyKind* KindOfSize(std::uint32_t sectors) {
  for (const FloppyKind& kind : kKinds)
    if (kind.TotalSectors() == sectors) return &kind;
  return nullptr;
}

}  // namespace platform::fat
