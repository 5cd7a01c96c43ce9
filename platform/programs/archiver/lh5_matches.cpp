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

// How many bytes from the start `a` and `b` agree in, at most `limit`, given that the first
// `n` do; eight at a time while both have eight left before the limit.
[[gnu::always_inline]] inline std::size_t Agreeing(const std::uint8_t* a, const std::uint8_t* b,
                                                   std::size_t limit, std::size_t n = 0) {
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

[[gnu::always_inline]] inline Matches::Hashes Matches::HashesAt(std::span<const std::uint8_t> data,
                                                                std::size_t i) {
  const std::uint8_t* p = data.data() + i;
  return {Hash3(p), i + 4 <= data.size() ? Hash4(p) : 0};
}

[[gnu::always_inline]] inline void Matches::Insert(std::span<const std::uint8_t> data,
                                                   std::size_t i, Hashes hashes) {
  const auto at = static_cast<std::uint32_t>(base_ + i);
  last3_[hashes.three] = at;
  if (i + 4 > data.size()) return;
  prev_[i & kWindowMask] = head_[hashes.four];
  head_[hashes.four] = at;
}

// The nearest match of three bytes or more first, then the chain of four-byte ones.
[[gnu::always_inline]] inline std::size_t Matches::Search(std::span<const std::uint8_t> data,
                                                          std::size_t i, std::size_t limit,
                                                          int chain, std::size_t best, Known known,
                                                          Hashes hashes) {
  const std::uint8_t* here = data.data() + i;
  const auto at = static_cast<std::uint32_t>(base_ + i);
  // The long match a position lies inside needs measuring only past its end.
  const std::size_t known_length = std::min(known.length, limit);
  auto agreeing = [&](std::uint32_t distance) {
    return Agreeing(here - distance, here, limit, distance == known.distance ? known_length : 0);
  };
  auto found = [&](std::size_t length, std::uint32_t distance) {
    best = length;
    items_[count_++] = {static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)};
  };
  if (const std::uint32_t distance = at - last3_[hashes.three]; distance <= kMaxDistance) {
    const std::size_t length = agreeing(distance);
    if (length > best) found(length, distance);
  }
  if (best == limit || limit < 4) return best;
  std::uint32_t cur = head_[hashes.four];
  // Until a match is found, one of three bytes is what a chain step must show.
  for (; best < 3 && chain > 0; --chain, cur = prev_[cur & kWindowMask]) {
    const std::uint32_t distance = at - cur;
    if (distance > kMaxDistance) return best;
    const std::uint8_t* there = here - distance;
    if (there[0] != here[0] || there[1] != here[1] || there[2] != here[2]) continue;
    found(agreeing(distance), distance);
    if (best == limit) return best;
  }
  // A longer match agrees in the four bytes up to the byte after the best one's end.
  const std::uint8_t* probe = here + best - 3;
  std::uint32_t want = Load32(probe);
  for (; chain > 0; --chain, cur = prev_[cur & kWindowMask]) {
    const std::uint32_t distance = at - cur;
    if (distance > kMaxDistance) break;
    if (Load32(probe - distance) != want) continue;
    const std::size_t length = agreeing(distance);
    if (length <= best) continue;
    found(length, distance);
    if (length == limit) break;
    probe = here + best - 3;
    want = Load32(probe);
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
  first_.resize(n - begin + 1);
  first_[0] = 0;
  inside_.assign(n - begin, 0);
  count_ = 0;
  for (std::size_t i = begin > kWindow ? begin - kWindow : 0; i < begin; ++i) {
    if (i + kMinMatch <= n) Insert(data, i, HashesAt(data, i));
  }

  std::size_t match_end = begin;  // of the long match the positions before it are inside
  std::uint16_t match_distance = 0;
  for (std::size_t i = begin; i < n; ++i) {
    const std::size_t limit = std::min<std::size_t>(kMaxMatch, n - i);
    // Room for the most one position can add: one match a chain step, the nearest one and
    // the rest of a long one.
    if (items_.size() < count_ + kMaxChain + 2) items_.resize(2 * (count_ + kMaxChain + 2));
    if (limit >= static_cast<std::size_t>(kMinMatch)) {
      const bool inside = i < match_end;
      const std::size_t rest = inside ? match_end - i : 0;
      const Hashes hashes = HashesAt(data, i);
      const std::size_t best = Search(data, i, limit, inside ? kInsideChain : kMaxChain,
                                      kMinMatch - 1, {match_distance, rest}, hashes);
      if (inside) inside_[i - begin] = 1;
      if (rest >= static_cast<std::size_t>(kMinMatch) && rest > best) {
        items_[count_++] = {static_cast<std::uint16_t>(rest), match_distance};
      } else if (best >= kLongMatch) {
        match_end = i + best;
        match_distance = items_[count_ - 1].distance;
      }
      Insert(data, i, hashes);
    }
    first_[i - begin + 1] = count_;
  }
  base_ += static_cast<std::uint32_t>((n / kWindow + 2) * kWindow);
}

}  // namespace platform::programs::lh5
