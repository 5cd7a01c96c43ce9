// SPDX-License-Identifier: MIT
// The -lh5- decoder of the members lha e writes: input read in large pieces, each Huffman
// code found by one table lookup, matches copied within one buffer. It decodes the streams that
// encoders write; at anything they never write (a table with more codes than it has room for,
// a code no table holds, a block of no tokens, a reference before the data's start, input that
// ends early) it stops and says so, and the caller hands the member to the library's decoder,
// whose word on damaged data stands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>

#include "platform/programs/archiver/lh5_format.h"

namespace platform::programs::lh5 {

// The stream holds what no encoder writes. Every byte handed out before it is right.
struct Unusual {};

// A canonical Huffman code looked up by its first `kLookupBits` bits; longer codes are found
// by their length.
template <int kLookupBits, int kSymbols>
class CodeTable {
 public:
  // From the code lengths (0: symbol unused). False when they give more codes than there is
  // room for, or a length above 16.
  bool Build(std::span<const std::uint8_t> lengths);
  // A table of one symbol, which takes no bits.
  void Single(int symbol) { lookup_.fill(static_cast<std::uint16_t>(symbol << 5)); }

  // The symbol that `bits` (the next 16 bits of the stream, first bit highest) start with,
  // and its code length; length 0 with a symbol of -1 where no code of the table fits.
  struct Found {
    int symbol;
    int length;
  };
  Found Find(std::uint32_t bits) const {
    const std::uint16_t entry = lookup_[bits >> (16 - kLookupBits)];
    if (entry != kLonger) return {entry >> 5, entry & 31};
    return FindLonger(bits);
  }

 private:
  static constexpr std::uint16_t kLonger = 0xFFFF;
  Found FindLonger(std::uint32_t bits) const;
  std::array<std::uint16_t, 1 << kLookupBits> lookup_{};
  std::array<std::uint16_t, kMaxCodeLength + 1> first_{};  // first code of each length
  std::array<std::uint16_t, kMaxCodeLength + 1> count_{};
  std::array<std::uint16_t, kMaxCodeLength + 1> start_{};  // where its symbols are in sorted_
  std::array<std::uint16_t, kSymbols> sorted_{};           // by length, then by symbol
};

// Literal and length codes are mostly 10 bits or shorter, the codes of the small tables 7.
using LiteralTable = CodeTable<10, kLiteralCodes>;
using SmallTable = CodeTable<7, kLengthCodes>;

class Decoder {
  static constexpr std::size_t kWord = 8;

 public:
  // Fills a span with the next stored bytes; fewer (0) only at their end.
  using Input = std::function<std::size_t(std::span<std::uint8_t>)>;
  // `size`: the member's length; no more is decoded.
  Decoder(Input input, std::size_t input_piece, std::uint64_t size);
  // Up to buffer.size() bytes; 0 at the end of the member. Throws Unusual, with nothing
  // given in that call.
  std::size_t Read(std::span<char> buffer);

 private:
  void Produce();
  void DecodeTokens();
  void StartBlock();
  template <typename Table>
  int LengthCount(Table& table, int symbols, int count_bits);
  void ReadSmallTable(SmallTable& table, int symbols, int count_bits, int zeros_after);
  void ReadLiteralTable();
  template <typename Table>
  int Decode(const Table& table);
  // The same from the bits in hand, with no refill and no look at the input's end: the
  // caller refilled for them and looks at bit_count_ afterwards (below 0: past the end).
  template <typename Table>
  int InHand(const Table& table);
  std::uint32_t InHandBits(int count) {
    const auto value = static_cast<std::uint32_t>(bits_ >> (64 - count));
    bits_ <<= count;
    bit_count_ -= count;
    return value;
  }
  void Copy(std::size_t distance, std::size_t length);

  // Bits, first bit highest: at least 57 in hand while the input lasts.
  void Refill() {
    if (bit_count_ > 56) return;
    if (end_ - next_ < static_cast<std::ptrdiff_t>(kWord)) return RefillByBytes();
    // A word at once; the bits of a byte taken in part are taken whole at the next refill.
    std::uint64_t word = 0;
    std::memcpy(&word, next_, kWord);
    bits_ |= __builtin_bswap64(word) >> bit_count_;
    const int bytes = (63 - bit_count_) >> 3;
    next_ += bytes;
    bit_count_ += bytes * 8;
  }
  void RefillByBytes();
  std::uint32_t Peek16() const { return static_cast<std::uint32_t>(bits_ >> 48); }
  std::uint32_t Take(int count) {
    if (bit_count_ < count) Refill();
    const std::uint32_t value = InHandBits(count);
    if (bit_count_ < 0) throw Unusual{};
    return value;
  }
  bool FillInput();

  Input input_;
  std::unique_ptr<std::uint8_t[]> piece_;
  std::size_t piece_size_;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint64_t bits_ = 0;
  int bit_count_ = 0;

  // The output: the last kWindow bytes handed out, then those decoded and not yet given.
  std::unique_ptr<std::uint8_t[]> out_;
  std::size_t out_size_;
  std::size_t given_ = 0;     // out_[..given_) handed out
  std::size_t decoded_ = 0;   // out_[..decoded_) decoded
  std::uint64_t left_;        // bytes of the member not yet decoded
  std::uint64_t before_ = 0;  // bytes decoded before out_[0] (moved out of the buffer)
  bool unusual_ = false;

  std::size_t block_left_ = 0;
  SmallTable lengths_;
  LiteralTable literals_;
  SmallTable positions_;
};

}  // namespace platform::programs::lh5
