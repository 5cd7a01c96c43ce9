// SPDX-License-Identifier: MIT
// The limits and symbol alphabets of -lh5- data, shared by the match finder, the parser and
// the block writer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace platform::programs::lh5 {

constexpr std::size_t kWindow = 8192;
// One short of the window, so that no decoder has to read the byte it is about to overwrite.
constexpr std::size_t kMaxDistance = kWindow - 1;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;

constexpr int kLiteralCodes = 256 + kMaxMatch - kMinMatch + 1;  // 510
constexpr int kPositionCodes = 14;
constexpr int kLengthCodes = 19;
constexpr int kMaxCodeLength = 16;
// A block's token count is a 16-bit field.
constexpr std::size_t kMaxBlockTokens = 65535;

// The literal/length symbol of a match of `length` bytes.
constexpr int LengthSymbol(int length) { return 256 + length - kMinMatch; }

// The position code of `p` = distance - 1; codes above 1 are followed by code - 1 extra bits.
inline int PositionCode(std::uint32_t p) { return p == 0 ? 0 : std::bit_width(p); }
inline int PositionExtraBits(int code) { return code > 1 ? code - 1 : 0; }

}  // namespace platform::programs::lh5
