// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/huffman.h"

#include <algorithm>
#include <numeric>

namespace platform::programs {

namespace {

// Depth of every leaf of a Huffman tree over the sorted (ascending) frequencies, built with
// the two-queue method.
std::vector<int> LeafDepths(const std::vector<std::uint32_t>& sorted) {
  const std::size_t n = sorted.size();
  // Nodes 0..n-1 are leaves, n.. are internal nodes in creation order.
  std::vector<std::uint64_t> weight(2 * n - 1);
  std::vector<std::size_t> parent(2 * n - 1, 0);
  for (std::size_t i = 0; i < n; ++i) weight[i] = sorted[i];
  std::size_t leaf = 0;
  std::size_t inner = n;
  std::size_t next = n;
  auto take = [&]() {
    if (leaf < n && (inner >= next || weight[leaf] <= weight[inner])) return leaf++;
    return inner++;
  };
  while (next < 2 * n - 1) {
    std::size_t a = take();
    std::size_t b = take();
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = next;
    ++next;
  }
  std::vector<int> depth(2 * n - 1, 0);
  for (std::size_t i = 2 * n - 2; i-- > 0;) depth[i] = depth[parent[i]] + 1;
  return {depth.begin(), depth.begin() + static_cast<std::ptrdiff_t>(n)};
}

// Moves codes longer than `max_length` up while keeping the code complete.
void LimitCounts(std::vector<int>& count, int max_length) {
  for (int i = static_cast<int>(count.size()) - 1; i > max_length; --i) {
    while (count[i] > 0) {
      int j = i - 2;
      while (count[j] == 0) --j;
      count[i] -= 2;
      count[i - 1] += 1;
      count[j + 1] += 2;
      count[j] -= 1;
    }
  }
}

}  // namespace

std::vector<std::uint8_t> HuffmanLengths(std::span<const std::uint32_t> frequencies,
                                         int max_length) {
  std::vector<std::uint8_t> lengths(frequencies.size(), 0);
  // Each used symbol as its frequency over its index: sorted, the rarest come first, and
  // equal frequencies in symbol order.
  std::vector<std::uint64_t> keys;
  for (std::size_t i = 0; i < frequencies.size(); ++i) {
    if (frequencies[i] > 0) keys.push_back(std::uint64_t{frequencies[i]} << 16 | i);
  }
  if (keys.size() < 2) return lengths;
  std::sort(keys.begin(), keys.end());
  std::vector<std::uint32_t> sorted(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    sorted[i] = static_cast<std::uint32_t>(keys[i] >> 16);
  std::vector<int> depth = LeafDepths(sorted);
  int deepest = *std::max_element(depth.begin(), depth.end());
  std::vector<int> count(static_cast<std::size_t>(std::max(deepest, max_length)) + 1, 0);
  for (int d : depth) ++count[d];
  LimitCounts(count, max_length);
  // The rarest symbols take the longest codes.
  std::size_t k = 0;
  for (int length = max_length; length >= 1; --length) {
    for (int c = 0; c < count[length]; ++c)
      lengths[keys[k++] & 0xFFFF] = static_cast<std::uint8_t>(length);
  }
  return lengths;
}

std::vector<std::uint16_t> CanonicalCodes(std::span<const std::uint8_t> lengths) {
  int count[18] = {};
  for (std::uint8_t length : lengths) ++count[length];
  count[0] = 0;
  std::uint32_t start[18] = {};
  for (int length = 1; length <= 16; ++length)
    start[length + 1] = (start[length] + count[length]) << 1;
  std::vector<std::uint16_t> codes(lengths.size(), 0);
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if (lengths[i] > 0) codes[i] = static_cast<std::uint16_t>(start[lengths[i]]++);
  }
  return codes;
}

}  // namespace platform::programs
