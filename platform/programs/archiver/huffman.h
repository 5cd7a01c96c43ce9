// SPDX-License-Identifier: MIT
// Canonical Huffman codes of limited length, as -lh5- blocks carry them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform::programs {

// Code lengths for the frequencies, none longer than `max_length`, forming a complete code
// when two or more symbols occur. Symbols of frequency 0 get length 0; with a single symbol
// in use it gets length 0 too (the caller writes such a table in its one-symbol form).
std::vector<std::uint8_t> HuffmanLengths(std::span<const std::uint32_t> frequencies,
                                         int max_length);

// The canonical codes of the lengths: shorter codes first, equal lengths in symbol order.
std::vector<std::uint16_t> CanonicalCodes(std::span<const std::uint8_t> lengths);

}  // namespace platform::programs
