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
  std::memcpy(&size, names_.data() + at, sizeof size);
  return std::string_view(names_).substr(at + sizeof size, size);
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
  if (name.size() > 0xFFFF || names_.size() + name.size() + 2 >= IdTable::kNone - 1)
    throw std::length_error("name set full");
  const auto size = static_cast<std::uint16_t>(name.size());
  if (table_.Full()) {
    table_.Reset(table_.Room());
    for (std::uint32_t at = 0; at < names_.size();) {
      const std::string_view held = At(at);
      table_.Insert(HashUpper(held), at);
      at += static_cast<std::uint32_t>(sizeof size + held.size());
    }
  }
  const auto at = static_cast<std::uint32_t>(names_.size());
  names_.append(reinterpret_cast<const char*>(&size), sizeof size);
  names_.append(name);
  table_.Insert(hash, at);
  return true;
}

}  // namespace platform
