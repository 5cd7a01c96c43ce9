// SPDX-License-Identifier: MIT
#include "platform/core/id_table.h"

#include "platform/core/text.h"

namespace platform {

std::uint32_t HashUpper(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(UpperChar(c))) * 16777619u;
  // FNV's low bits are weak, and the table takes its place from the high ones: mixed through.
  hash ^= hash >> 16;
  hash *= 0x85EBCA6Bu;
  hash ^= hash >> 13;
  hash *= 0xC2B2AE35u;
  return hash ^ (hash >> 16);
}

void IdTable::Reset(std::size_t count) {
  // Let go of first: the old slots and the new are never held at once.
  std::vector<std::uint64_t>().swap(slots_);
  slots_.assign(count == 0 ? 0 : count + count / 3 + 8, Slot(0, kEmpty));
  used_ = 0;
  live_ = 0;
}

void IdTable::Insert(std::uint32_t hash, std::uint32_t id) {
  std::size_t at = Home(hash);
  while (IdOf(slots_[at]) != kEmpty && IdOf(slots_[at]) != kErased) at = Next(at);
  if (IdOf(slots_[at]) == kEmpty) ++used_;
  slots_[at] = Slot(hash, id);
  ++live_;
}

void IdTable::Erase(std::uint32_t hash, std::uint32_t id) {
  if (slots_.empty()) return;
  for (std::size_t at = Home(hash); IdOf(slots_[at]) != kEmpty; at = Next(at)) {
    if (slots_[at] != Slot(hash, id)) continue;
    // The end of a run needs no mark: nothing beyond it was placed past this slot.
    const bool last = IdOf(slots_[Next(at)]) == kEmpty;
    slots_[at] = Slot(0, last ? kEmpty : kErased);
    if (last) --used_;
    --live_;
    return;
  }
}

}  // namespace platform
