// SPDX-License-Identifier: MIT
// Every useful match at every position of a stretch of data, found once on hash chains and then
// read by each round of the parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::programs::lh5 {

struct Candidate {
  std::uint16_t length;
  std::uint16_t distance;
};

class Matches {
 public:
  // Searches data[begin..]: matches may reach back into data[..begin] (the bytes of the
  // member before the stretch) but not past the end.
  void Find(std::span<const std::uint8_t> data, std::size_t begin);

  // The candidates at position `begin + i`, longer ones further away: every length between
  // one candidate's and the next is served by the next one's distance.
  std::span<const Candidate> At(std::size_t i) const {
    return {items_.data() + first_[i], items_.data() + first_[i + 1]};
  }
  // Whether position `begin + i` lies inside a long match found before it: it was searched
  // only lightly, and the rest of that match is its longest candidate but one found further.
  bool Inside(std::size_t i) const { return inside_[i] != 0; }
  std::size_t size() const { return first_.size() - 1; }

 private:
  // The hashes of the three and the four bytes at a position (0 for four past the end).
  struct Hashes {
    std::uint32_t three;
    std::uint32_t four;
  };
  static Hashes HashesAt(std::span<const std::uint8_t> data, std::size_t i);
  // A match known to be there: its distance and the length it has at least.
  struct Known {
    std::uint32_t distance;
    std::size_t length;
  };
  // Appends the matches at data[i..] found within `chain` steps, each longer than `best` and
  // than the one before, none longer than `limit`; the longest length found, or `best`.
  std::size_t Search(std::span<const std::uint8_t> data, std::size_t i, std::size_t limit,
                     int chain, std::size_t best, Known known, Hashes hashes);
  void Insert(std::span<const std::uint8_t> data, std::size_t i, Hashes hashes);

  std::vector<std::uint32_t> first_;
  std::vector<Candidate> items_;  // the first count_ of them found
  std::uint32_t count_ = 0;
  std::vector<std::uint8_t> inside_;
  // The tables hold positions plus base_, which each search moves past all it stored, so
  // that what an earlier search left is out of reach and the tables need no clearing.
  std::uint32_t base_ = 0;
  std::vector<std::uint32_t> last3_;  // the newest position of each hash of three bytes
  std::vector<std::uint32_t> head_;   // the newest position of each hash of four bytes
  std::vector<std::uint32_t> prev_;   // each window slot's next older one of the same hash
};

}  // namespace platform::programs::lh5
