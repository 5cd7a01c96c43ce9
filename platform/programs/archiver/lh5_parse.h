// SPDX-License-Identifier: MIT
// The parse of stretches of the data into literals and matches: the cheapest one under a cost
// model taken from a block's code lengths, or the lazy one that seeds the first model.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/programs/archiver/lh5_block.h"
#include "platform/programs/archiver/lh5_matches.h"

namespace platform::programs::lh5 {

// What each symbol costs in bits; a position code's cost includes its extra bits.
struct Costs {
  std::array<float, kLiteralCodes> literal{};
  std::array<float, kPositionCodes> position{};
  static Costs Of(const CodeLengths& lengths);
};

// Positions count from data[begin] of Matches::Find, the start of the stretch.
class Parser {
 public:
  Parser() = default;
  Parser(std::span<const std::uint8_t> stretch, const Matches& matches) { Reset(stretch, matches); }
  // Turns to another stretch, keeping the buffers.
  void Reset(std::span<const std::uint8_t> stretch, const Matches& matches) {
    stretch_ = stretch;
    matches_ = &matches;
  }

  // Appends the cheapest tokens for stretch[begin, end) under `costs`.
  void Cheapest(std::size_t begin, std::size_t end, const Costs& costs, Tokens& out);
  // Appends the tokens of the longest match at each step, but a literal where a match one
  // or two positions on is longer.
  void Lazy(std::size_t begin, std::size_t end, Tokens& out) const;

 private:
  std::span<const std::uint8_t> stretch_;
  const Matches* matches_ = nullptr;
  std::vector<float> cost_;
  std::vector<Candidate> step_;  // how each position is reached at its cost
  std::vector<Candidate> path_;
};

}  // namespace platform::programs::lh5
