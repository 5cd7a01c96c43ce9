// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/lh5_block.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <type_traits>

#include "platform/programs/archiver/huffman.h"

namespace platform::programs::lh5 {

namespace {

using Table = BlockCode::Table;

Table MakeTable(std::span<const std::uint32_t> frequencies) {
  Table table;
  table.lengths = HuffmanLengths(frequencies, kMaxCodeLength);
  int used = 0;
  for (std::size_t i = 0; i < frequencies.size(); ++i) {
    if (frequencies[i] > 0) {
      ++used;
      table.single = static_cast<int>(i);
    }
  }
  if (used > 1) table.single = -1;
  if (used == 0) table.single = 0;
  table.codes = CanonicalCodes(table.lengths);
  return table;
}

// Counts bits instead of writing them.
struct BitCounter {
  std::uint64_t bits = 0;
  void Put(std::uint32_t, int count) { bits += static_cast<std::uint64_t>(count); }
};

template <typename Out>
void PutSymbol(Out& out, const Table& table, int symbol) {
  if constexpr (std::is_same_v<Out, BitCounter>) {
    out.Put(0, table.lengths[symbol]);
  } else {
    out.Put(table.codes[symbol], table.lengths[symbol]);
  }
}

int UsedCount(std::span<const std::uint8_t> lengths) {
  int n = static_cast<int>(lengths.size());
  while (n > 0 && lengths[n - 1] == 0) --n;
  return n;
}

// A table of code lengths in the 3-bit-and-unary form; after entry `special` a 2-bit count
// of zero lengths that follow.
template <typename Out>
void PutLengths(Out& out, const Table& table, int count_bits, int special) {
  if (table.single >= 0) {
    out.Put(0, count_bits);
    out.Put(table.single, count_bits);
    return;
  }
  const int n = UsedCount(table.lengths);
  out.Put(n, count_bits);
  int i = 0;
  while (i < n) {
    int k = table.lengths[i++];
    if (k <= 6) {
      out.Put(k, 3);
    } else {
      out.Put((1u << (k - 3)) - 2, k - 3);
    }
    if (i == special) {
      int zeros = 0;
      while (i < n && zeros < 3 && table.lengths[i] == 0) {
        ++i;
        ++zeros;
      }
      out.Put(zeros, 2);
    }
  }
}

// The literal/length table's code lengths as code-length symbols (0: one zero, 1: 3 to 18
// zeros, 2: 20 or more zeros, k + 2: length k); `emit` gets each symbol and its extra bits.
template <typename Emit>
void VisitLiteralLengths(std::span<const std::uint8_t> lengths, int n, Emit emit) {
  int i = 0;
  while (i < n) {
    int k = lengths[i++];
    if (k != 0) {
      emit(k + 2, 0, 0);
      continue;
    }
    int run = 1;
    while (i < n && lengths[i] == 0) {
      ++i;
      ++run;
    }
    if (run <= 2) {
      for (int r = 0; r < run; ++r) emit(0, 0, 0);
    } else if (run <= 18) {
      emit(1, run - 3, 4);
    } else if (run == 19) {
      emit(0, 0, 0);
      emit(1, 15, 4);
    } else {
      emit(2, run - 20, 9);
    }
  }
}

// libarchive refuses a block whose literal table has the one-symbol form, so a block of a
// single repeated literal gets a second, unused, symbol.
std::array<std::uint32_t, kLiteralCodes> LiteralCounts(const Frequencies& freq) {
  std::array<std::uint32_t, kLiteralCodes> counts = freq.literal;
  if (std::count_if(counts.begin(), counts.end(), [](std::uint32_t f) { return f > 0; }) == 1)
    ++counts[counts[0] == 0 ? 0 : 1];
  return counts;
}

}  // namespace

void Frequencies::Add(const Tokens& all, std::size_t begin, std::size_t end) {
  for (std::size_t t = begin; t < end; ++t) {
    ++literal[all.code[t]];
    if (all.code[t] >= 256) ++position[PositionCode(all.position[t])];
  }
  tokens += end - begin;
}

void Frequencies::Subtract(const Frequencies& other) {
  for (int i = 0; i < kLiteralCodes; ++i) literal[i] -= other.literal[i];
  for (int i = 0; i < kPositionCodes; ++i) position[i] -= other.position[i];
  tokens -= other.tokens;
}

BlockCode::BlockCode(const Frequencies& freq)
    : tokens_(freq.tokens),
      literal_(MakeTable(LiteralCounts(freq))),
      position_(MakeTable(freq.position)) {
  std::array<std::uint32_t, kLengthCodes> length_freq{};
  VisitLiteralLengths(literal_.lengths, UsedCount(literal_.lengths),
                      [&](int symbol, int, int) { ++length_freq[symbol]; });
  lengths_ = MakeTable(length_freq);
  BitCounter counter;
  PutHead(counter);
  for (int i = 0; i < kLiteralCodes; ++i)
    counter.bits += std::uint64_t{freq.literal[i]} * literal_.lengths[i];
  for (int i = 0; i < kPositionCodes; ++i) {
    counter.bits += std::uint64_t{freq.position[i]} *
                    (position_.lengths[i] + static_cast<unsigned>(PositionExtraBits(i)));
  }
  bits_ = counter.bits;
}

CodeLengths BlockCode::lengths() const {
  CodeLengths out;
  std::copy(literal_.lengths.begin(), literal_.lengths.end(), out.literal.begin());
  std::copy(position_.lengths.begin(), position_.lengths.end(), out.position.begin());
  return out;
}

// The block's token count and its three tables.
template <typename Out>
void BlockCode::PutHead(Out& out) const {
  out.Put(static_cast<std::uint32_t>(tokens_), 16);
  PutLengths(out, lengths_, 5, 3);
  const int n = UsedCount(literal_.lengths);
  out.Put(n, 9);
  VisitLiteralLengths(literal_.lengths, n, [&](int symbol, int extra, int extra_bits) {
    PutSymbol(out, lengths_, symbol);
    out.Put(extra, extra_bits);
  });
  PutLengths(out, position_, 4, -1);
}

namespace {

// f * log2(f), from a table for the small counts that most symbols have.
double CountBits(std::uint64_t f) {
  constexpr std::size_t kTabled = 4096;
  static const std::vector<double> table = [] {
    std::vector<double> t(kTabled, 0.0);
    for (std::size_t i = 1; i < kTabled; ++i)
      t[i] = static_cast<double>(i) * std::log2(static_cast<double>(i));
    return t;
  }();
  if (f < kTabled) return table[f];
  return static_cast<double>(f) * std::log2(static_cast<double>(f));
}

}  // namespace

double EstimatedBlockBits(const Frequencies& freq) {
  // A used literal or length costs about four bits of table, a position code three.
  constexpr double kLiteralTable = 4;
  constexpr double kPositionTable = 3;
  double bits = 0;
  auto add = [&bits](std::span<const std::uint32_t> counts, double table) {
    std::uint64_t total = 0;
    for (const std::uint32_t f : counts) total += f;
    if (total == 0) return;
    double sum = 0;
    for (const std::uint32_t f : counts) {
      if (f == 0) continue;
      sum += CountBits(f);
      bits += table;
    }
    bits += CountBits(total) - sum;
  };
  add(freq.literal, kLiteralTable);
  add(freq.position, kPositionTable);
  for (int i = 0; i < kPositionCodes; ++i)
    bits += static_cast<double>(freq.position[i]) * PositionExtraBits(i);
  return bits;
}

void BlockCode::Write(BitStream& out, const Tokens& tokens) const {
  PutHead(out);
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    const int c = tokens.code[t];
    PutSymbol(out, literal_, c);
    if (c < 256) continue;
    const std::uint32_t p = tokens.position[t];
    const int pc = PositionCode(p);
    PutSymbol(out, position_, pc);
    out.Put(p, PositionExtraBits(pc));
  }
}

}  // namespace platform::programs::lh5
