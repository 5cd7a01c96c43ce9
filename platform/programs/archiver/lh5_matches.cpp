// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/lh5_matches.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/programs/archiver/lh5_format.h"

namespace platform::programs::lh5 {

namespace {

constexpr int kHashBits = 15;
constexpr std::size_t kWindowMask = kWindow - 1;
constexpr int kMaxChain = 16;
// The positions inside a match this long are not searched: each is offered the rest of the
// match only.
constexpr std::size_t kSkipLength = 128;

std::uint32_t Hash(const std::uint8_t* p) {
  const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
  return (v * 2654435761u) >> (32 - kHashBits);
}

// How many bytes from the start `a` and `b` agree in, at most `limit`; eight at a time
// while both have eight left before the limit.
std::size_t Agreeing(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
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

void Matches::Find(std::span<const std::uint8_t> data, std::size_t begin) {
  const std::size_t n = data.size();
  head_.assign(std::size_t{1} << kHashBits, -1);
  prev_.assign(kWindow, -1);
  first_.assign(1, 0);
  first_.reserve(n - begin + 1);
  items_.clear();
  auto insert = [&](std::size_t i) {
    if (i + kMinMatch > n) return;
    const std::uint32_t h = Hash(data.data() + i);
    prev_[i & kWindowMask] = head_[h];
    head_[h] = static_cast<std::int32_t>(i);
  };
  for (std::size_t i = begin > kWindow ? begin - kWindow : 0; i < begin; ++i) insert(i);

  std::size_t skip_to = begin;
  std::uint16_t skip_distance = 0;
  for (std::size_t i = begin; i < n; ++i) {
    const std::size_t limit = std::min<std::size_t>(kMaxMatch, n - i);
    if (i < skip_to || limit < kMinMatch) {
      if (i + kMinMatch <= skip_to)
        items_.push_back({static_cast<std::uint16_t>(skip_to - i), skip_distance});
      insert(i);
      first_.push_back(static_cast<std::uint32_t>(items_.size()));
      continue;
    }
    const std::uint8_t* here = data.data() + i;
    std::size_t best = kMinMatch - 1;
    int chain = kMaxChain;
    for (std::int32_t cur = head_[Hash(here)]; cur >= 0 && chain-- > 0;
         cur = prev_[static_cast<std::size_t>(cur) & kWindowMask]) {
      const std::size_t distance = i - static_cast<std::size_t>(cur);
      if (distance > kMaxDistance) break;
      const std::uint8_t* there = data.data() + cur;
      if (there[best] != here[best] || there[0] != here[0] || there[1] != here[1]) continue;
      const std::size_t length = Agreeing(there, here, limit);
      if (length <= best) continue;
      best = length;
      items_.push_back({static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)});
      if (length == limit) break;
    }
    insert(i);
    first_.push_back(static_cast<std::uint32_t>(items_.size()));
    if (best >= kSkipLength) {
      skip_to = i + best;
      skip_distance = items_.back().distance;
    }
  }
}

}  // namespace platform::programs::lh5
