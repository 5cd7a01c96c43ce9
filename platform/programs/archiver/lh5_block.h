// SPDX-License-Identifier: MIT
// -lh5- blocks: the tokens of a parse, their symbol counts, and a block's three Huffman
// tables written (or counted) ahead of its tokens.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/programs/archiver/bit_stream.h"
#include "platform/programs/archiver/lh5_format.h"

namespace platform::programs::lh5 {

struct Tokens {
  std::vector<std::uint16_t> code;      // 0..255 literal, 256.. the symbol of a match length
  std::vector<std::uint16_t> position;  // distance - 1, for matches
  void Literal(std::uint8_t byte) {
    code.push_back(byte);
    position.push_back(0);
  }
  void Copy(int length, std::size_t distance) {
    code.push_back(static_cast<std::uint16_t>(LengthSymbol(length)));
    position.push_back(static_cast<std::uint16_t>(distance - 1));
  }
  void Clear() {
    code.clear();
    position.clear();
  }
  std::size_t size() const { return code.size(); }
};

struct Frequencies {
  std::array<std::uint32_t, kLiteralCodes> literal{};
  std::array<std::uint32_t, kPositionCodes> position{};
  std::size_t tokens = 0;

  void Add(const Tokens& all, std::size_t begin, std::size_t end);
  void Subtract(const Frequencies& other);
};

// The code length of every symbol in the tables a block of these counts gets (0: unused).
struct CodeLengths {
  std::array<std::uint8_t, kLiteralCodes> literal{};
  std::array<std::uint8_t, kPositionCodes> position{};
};
CodeLengths BlockCodeLengths(const Frequencies& freq);

// The block's size in bits, its tables included.
std::uint64_t BlockBits(const Frequencies& freq);

// About what BlockBits gives, found many times faster: the counts' entropy and a guess at
// the tables. Good for comparing ways to cut a stretch of tokens.
double EstimatedBlockBits(const Frequencies& freq);

void WriteBlock(BitStream& out, const Tokens& tokens, std::size_t begin, std::size_t end);

}  // namespace platform::programs::lh5
