// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/lh5_matches.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/programs/archiver/lh5_format.h"

namespace platform::programs::lh5 {

namespace {

constexpr int kHash3Bits = 15;
constexpr int kHash4Bits = 16;
constexpr std::size_t kWindowMask = kWindow - 1;
// Steps down a chain of four-byte matches at a position searched in full, and at one inside a
// long match.
constexpr int kMaxChain = 40;
constexpr int kInsideChain = 4;
// A match this long is followed rather than searched again at each position inside it: those
// positions are searched lightly, for matches that reach further, and offered its rest.
constexpr std::size_t kLongMatch = 24;

std::uint32_t Hash3(const std::uint8_t* p) {
  const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
  return (v * 2654435761u) >> (32 - kHash3Bits);
}

std::uint32_t Hash4(const std::uint8_t* p) {
  const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
  return (v * 2654435761u) >> (32 - kHash4Bits);
}

std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// How many bytes from the start `a` and `b` agree in, at most `limit`; eight at a time
// while both have eight left before the limit.
[[gnu::always_inline]] inline std::size_t Agreeing(const std::uint8_t* a, const std::uint8_t* b,
                                                   std::size_t limit) {
  std::size_t n = 0;
  while (n + 8 <= limit) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) {
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(x ^ y)
                                                                 : std::countl_zero(x ^ y);
      return n + static_cast<std::size_t>(bit / 8);
    }
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

void Matches::Insert(std::span<const std::uint8_t> data, std::size_t i) {
  const std::uint8_t* p = data.data() + i;
  const auto at = static_cast<std::uint32_t>(base_ + i);
  last3_[Hash3(p)] = at;
  if (i + 4 > data.size()) return;
  const std::uint32_t h = Hash4(p);
  prev_[i & kWindowMask] = head_[h];
  head_[h] = at;
}

// The nearest match of three bytes or more first, then the chain of four-byte ones.
std::size_t Matches::Search(std::span<const std::uint8_t> data, std::size_t i, std::size_t limit,
                            int chain, std::size_t best) {
  const std::uint8_t* here = data.data() + i;
  const auto at = static_cast<std::uint32_t>(base_ + i);
  auto found = [&](std::size_t length, std::uint32_t distance) {
    best = length;
    items_.push_back({static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)});
  };
  if (const std::uint32_t distance = at - last3_[Hash3(here)]; distance <= kMaxDistance) {
    const std::size_t length = Agreeing(here - distance, here, limit);
    if (length > best) found(length, distance);
  }
  if (best == limit || limit < 4) return best;
  for (std::uint32_t cur = head_[Hash4(here)]; chain-- > 0; cur = prev_[cur & kWindowMask]) {
    const std::uint32_t distance = at - cur;
    if (distance > kMaxDistance) break;
    const std::uint8_t* there = here - distance;
    // A longer match agrees in the four bytes up to the byte after the best one's end.
    if (best >= 3 ? Load32(there + best - 3) != Load32(here + best - 3)
                  : there[best] != here[best] || there[0] != here[0] || there[1] != here[1])
      continue;
    const std::size_t length = Agreeing(there, here, limit);
    if (length <= best) continue;
    found(length, distance);
    if (length == limit) break;
  }
  return best;
}

void Matches::Find(std::span<const std::uint8_t> data, std::size_t begin) {
  const std::size_t n = data.size();
  // A position stored before base_ is further than any match reaches; base_ stays a multiple
  // of the window, so that a stored position's slot is its own.
  if (head_.empty() || base_ > std::numeric_limits<std::uint32_t>::max() - n - 2 * kWindow) {
    last3_.assign(std::size_t{1} << kHash3Bits, 0);
    head_.assign(std::size_t{1} << kHash4Bits, 0);
    prev_.assign(kWindow, 0);
    base_ = kWindow;
  }
  first_.assign(1, 0);
  first_.reserve(n - begin + 1);
  inside_.assign(n - begin, 0);
  items_.clear();
  for (std::size_t i = begin > kWindow ? begin - kWindow : 0; i < begin; ++i) {
    if (i + kMinMatch <= n) Insert(data, i);
  }

  std::size_t match_end = begin;  // of the long match the positions before it are inside
  std::uint16_t match_distance = 0;
  for (std::size_t i = begin; i < n; ++i) {
    const std::size_t limit = std::min<std::size_t>(kMaxMatch, n - i);
    if (limit >= static_cast<std::size_t>(kMinMatch)) {
      const bool inside = i < match_end;
      const std::size_t best =
          Search(data, i, limit, inside ? kInsideChain : kMaxChain, kMinMatch - 1);
      const std::size_t rest = inside ? match_end - i : 0;
      if (inside) inside_[i - begin] = 1;
      if (rest >= static_cast<std::size_t>(kMinMatch) && rest > best) {
        items_.push_back({static_cast<std::uint16_t>(rest), match_distance});
      } else if (best >= kLongMatch) {
        match_end = i + best;
        match_distance = items_.back().distance;
      }
      Insert(data, i);
    }
    first_.push_back(static_cast<std::uint32_t>(items_.size()));
  }
  base_ += static_cast<std::uint32_t>((n / kWindow + 2) * kWindow);
}

}  // namespace platform::programs::lh5
