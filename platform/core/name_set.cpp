// SPDX-License-Identifier: MIT
#include "platform/core/name_set.h"

#include <cstring>
#include <stdexcept>

#include "platform/core/text.h"

namespace platform {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

}  // namespace

std::string_view NameSet::At(std::uint32_t at) const {
  std::uint16_t size = 0;
  std::memcpy(&size, names_.At(at), sizeof size);
  return std::string_view(names_.At(at) + sizeof size, size);
}

std::uint32_t NameSet::Find(std::string_view name, std::uint32_t hash) const {
  return table_.Scan(hash, [&](std::uint32_t at) { return SameName(At(at), name); });
}

bool NameSet::Contains(std::string_view name) const {
  return Find(name, HashUpper(name)) != IdTable::kNone;
}

bool NameSet::Insert(std::string_view name) {
  const std::uint32_t hash = HashUpper(name);
  if (Find(name, hash) != IdTable::kNone) return false;
  if (name.size() > 0xFFFF - 2) throw std::length_error("name too long");
  const auto size = static_cast<std::uint16_t>(name.size());
  if (table_.Full()) {
    table_.Reset(table_.Room());
    names_.ForEach([&](std::uint32_t at) { return sizeof size + At(at).size(); },
                   [&](std::uint32_t at) { table_.Insert(HashUpper(At(at)), at); });
  }
  std::string run(reinterpret_cast<const char*>(&size), sizeof size);
  run += name;
  table_.Insert(hash, names_.Add(run));
  return true;
}

}  // namespace platform
