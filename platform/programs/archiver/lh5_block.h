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

// About what BlockCode's bits() gives, found many times faster: the counts' entropy and a
// guess at the tables. Good for comparing ways to cut a stretch of tokens.
double EstimatedBlockBits(const Frequencies& freq);

// The three tables of a block, made once from its counts: the code lengths a parse of it is
// costed under, its size, and its writing.
class BlockCode {
 public:
  explicit BlockCode(const Frequencies& freq);
  CodeLengths lengths() const;
  // The block's size in bits, its tables included.
  std::uint64_t bits() const { return bits_; }
  // Writes the block of `tokens`, whose counts these tables were made from.
  void Write(BitStream& out, const Tokens& tokens) const;

  // One table: its code lengths and codes (the helpers that make and write it take it).
  struct Table {
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint16_t> codes;
    int single = -1;  // the one symbol of a one-symbol table
  };

 private:
  template <typename Out>
  void PutHead(Out& out) const;

  std::size_t tokens_;
  Table literal_;
  Table position_;
  Table lengths_;  // of the literal table's code lengths
  std::uint64_t bits_ = 0;
};

}  // namespace platform::programs::lh5
