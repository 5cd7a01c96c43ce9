// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/lh5_parse.h"

#include <algorithm>
#include <limits>

namespace platform::programs::lh5 {

namespace {

// A long match is offered at its full length and cut short only to this many bytes: ending
// it elsewhere seldom pays.
constexpr std::size_t kEveryLengthUpTo = 24;

// A symbol the model's table lacks costs a little more than its rarest symbol: using it
// means a longer table and longer codes for the others.
template <std::size_t N>
void Fill(std::array<float, N>& cost, const std::array<std::uint8_t, N>& lengths) {
  const std::uint8_t longest = *std::max_element(lengths.begin(), lengths.end());
  const float unused = static_cast<float>(std::max<int>(longest, 1) + 1);
  for (std::size_t i = 0; i < N; ++i) cost[i] = lengths[i] ? lengths[i] : unused;
}

}  // namespace

Costs Costs::Of(const CodeLengths& lengths) {
  Costs costs;
  Fill(costs.literal, lengths.literal);
  Fill(costs.position, lengths.position);
  for (int i = 0; i < kPositionCodes; ++i)
    costs.position[i] += static_cast<float>(PositionExtraBits(i));
  return costs;
}

void Parser::Cheapest(std::size_t begin, std::size_t end, const Costs& costs, Tokens& out) {
  const std::size_t n = end - begin;
  cost_.assign(n + 1, std::numeric_limits<float>::infinity());
  step_.resize(n + 1);
  cost_[0] = 0;
  // What the literal/length symbol of a match of each length costs.
  const float* length_cost = costs.literal.data() + LengthSymbol(0);
  for (std::size_t i = 0; i < n; ++i) {
    const float here = cost_[i];
    const float literal = here + costs.literal[stretch_[begin + i]];
    if (literal < cost_[i + 1]) {
      cost_[i + 1] = literal;
      step_[i + 1] = {1, 0};
    }
    // Near `end` the matches are cut short, and none may be shorter than the shortest the
    // format has.
    const std::size_t room = n - i;
    if (room < kMinMatch) continue;
    // Inside a long match every length of the rest was offered where the match began.
    const std::size_t every = matches_->Inside(begin + i) ? 0 : kEveryLengthUpTo;
    float* cost = cost_.data() + i;
    Candidate* step = step_.data() + i;
    std::size_t done = kMinMatch - 1;
    for (const Candidate& c : matches_->At(begin + i)) {
      const std::size_t length = std::min<std::size_t>(c.length, room);
      const float far = here + costs.position[PositionCode(c.distance - 1u)];
      const std::size_t shorter = std::min(length - 1, std::max(done, every));
      // Without branches, as whether a length pays is seldom foreseen.
      for (std::size_t l = done + 1; l <= shorter; ++l) {
        const float total = far + length_cost[l];
        const bool better = total < cost[l];
        cost[l] = better ? total : cost[l];
        step[l] = better ? Candidate{static_cast<std::uint16_t>(l), c.distance} : step[l];
      }
      const float total = far + length_cost[length];
      if (total < cost[length]) {
        cost[length] = total;
        step[length] = {static_cast<std::uint16_t>(length), c.distance};
      }
      done = std::max(done, length);
      if (length == room) break;
    }
  }
  path_.clear();
  for (std::size_t at = n; at > 0; at -= step_[at].length) path_.push_back(step_[at]);
  std::size_t at = begin;
  for (auto step = path_.rbegin(); step != path_.rend(); ++step) {
    if (step->length == 1) {
      out.Literal(stretch_[at]);
    } else {
      out.Copy(step->length, step->distance);
    }
    at += step->length;
  }
}

void Parser::Lazy(std::size_t begin, std::size_t end, Tokens& out) const {
  // The longest match at a position, cut at `end`; 0 when there is none.
  auto reach = [&](std::size_t at) -> std::size_t {
    if (at >= end) return 0;
    const auto candidates = matches_->At(at);
    const std::size_t length =
        candidates.empty() ? 0 : std::min<std::size_t>(candidates.back().length, end - at);
    return length < kMinMatch ? 0 : length;
  };
  std::size_t i = begin;
  std::size_t here = reach(i);
  while (i < end) {
    const std::size_t next = reach(i + 1);
    if (here == 0 || next > here || reach(i + 2) > here) {
      out.Literal(stretch_[i]);
      ++i;
      here = next;
      continue;
    }
    out.Copy(static_cast<int>(here), matches_->At(i).back().distance);
    i += here;
    here = reach(i);
  }
}

}  // namespace platform::programs::lh5
