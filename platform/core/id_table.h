// SPDX-License-Identifier: MIT
// An open-addressing table of 32-bit entry numbers, for sets and indexes that keep their keys
// elsewhere (in one block of names, say): eight bytes a slot, no node per entry. The owner
// hashes its keys and tells them apart; the table keeps the numbers in their hash's run with
// the hash beside each, so that only numbers of the same hash send the owner to its keys (in a
// large index, a look at a key is a miss of the cache).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// The hash of a name as DOS compares names: the same for "readme.txt" and "README.TXT".
std::uint32_t HashUpper(std::string_view text);

class IdTable {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  // Empty, with room for `count` numbers before it is full.
  void Reset(std::size_t count = 0);
  // True when one more number would fill it beyond its load (erased ones count until a reset):
  // the owner then resets it with room for Room() and inserts its numbers anew.
  bool Full() const { return (used_ + 1) * 4 > slots_.size() * 3; }
  // Half as much again as the numbers it holds: a table grows by half at a time.
  std::size_t Room() const { return live_ + live_ / 2 + 1; }

  // Only while it is not Full().
  void Insert(std::uint32_t hash, std::uint32_t id);
  // Takes `id` out of the run of `hash`, where it was inserted.
  void Erase(std::uint32_t hash, std::uint32_t id);

  // The numbers inserted with `hash`, in turn, until `stop(id)` is true: that number, else
  // kNone. Numbers of other keys of the same hash come too; `stop` tells them apart.
  template <typename Stop>
  std::uint32_t Scan(std::uint32_t hash, Stop&& stop) const {
    if (slots_.empty()) return kNone;
    for (std::size_t at = Home(hash);; at = Next(at)) {
      const std::uint32_t id = IdOf(slots_[at]);
      if (id == kEmpty) return kNone;
      if (id != kErased && HashOf(slots_[at]) == hash && stop(id)) return id;
    }
  }

 private:
  static constexpr std::uint32_t kEmpty = kNone;
  static constexpr std::uint32_t kErased = kNone - 1;

  static std::uint64_t Slot(std::uint32_t hash, std::uint32_t id) {
    return std::uint64_t{hash} << 32 | id;
  }
  static std::uint32_t IdOf(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }
  static std::uint32_t HashOf(std::uint64_t slot) { return static_cast<std::uint32_t>(slot >> 32); }

  std::size_t Home(std::uint32_t hash) const {
    return static_cast<std::size_t>((std::uint64_t{hash} * slots_.size()) >> 32);
  }
  std::size_t Next(std::size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }

  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;  // slots holding a number or a mark of one erased
  std::size_t live_ = 0;
};

}  // namespace platform
