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

  // The candidates at position `begin + i`, longer ones further away: each is the nearest
  // match of its length, and every length between one candidate's and the next is served
  // by the next one's distance.
  std::span<const Candidate> At(std::size_t i) const {
    return {items_.data() + first_[i], items_.data() + first_[i + 1]};
  }
  std::size_t size() const { return first_.size() - 1; }

 private:
  std::vector<std::uint32_t> first_;
  std::vector<Candidate> items_;
  std::vector<std::int32_t> head_;
  std::vector<std::int32_t> prev_;
};

}  // namespace platform::programs::lh5
