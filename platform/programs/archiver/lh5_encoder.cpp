#include "platform/programs/archiver/lh5_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "platform/programs/archiver/huffman.h"

namespace platform::programs {

namespace {

constexpr int kWindowMask = 8191;
// One short of the window, so that no decoder has to read the byte it is about to overwrite.
constexpr std::size_t kMaxDistance = 8191;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
// A three-byte match further away than this costs more than three literals.
constexpr std::size_t kFarShortMatch = 2048;
constexpr int kHashBits = 15;
constexpr int kMaxChain = 96;
constexpr int kNiceLength = 160;
constexpr int kLazyLimit = 48;
// Blocks are built from runs of this many tokens, joined while one table serves them better.
constexpr std::size_t kSegmentTokens = 2048;
constexpr std::size_t kMaxBlockTokens = 65535 / kSegmentTokens * kSegmentTokens;

constexpr int kLiteralCodes = 256 + kMaxMatch - kMinMatch + 1;  // 510
constexpr int kPositionCodes = 14;
constexpr int kLengthCodes = 19;
constexpr int kMaxCodeLength = 16;

struct Match {
  int length = 0;
  std::size_t distance = 0;
};

class MatchFinder {
 public:
  // The tables are the caller's, reused from piece to piece.
  MatchFinder(std::span<const std::uint8_t> data, std::vector<std::int32_t>& head,
              std::vector<std::int32_t>& prev)
      : data_(data), head_(head), prev_(prev) {
    head_.assign(std::size_t{1} << kHashBits, -1);
    prev_.assign(kWindowMask + 1, -1);
  }

  void Insert(std::size_t i) {
    if (i + kMinMatch > data_.size()) return;
    std::uint32_t h = Hash(i);
    prev_[i & kWindowMask] = head_[h];
    head_[h] = static_cast<std::int32_t>(i);
  }

  // The longest match at `i` among earlier positions; the nearest wins among equals.
  Match Find(std::size_t i) const {
    Match best;
    const std::size_t limit = std::min<std::size_t>(kMaxMatch, data_.size() - i);
    if (limit < kMinMatch) return best;
    const std::uint8_t* here = data_.data() + i;
    int best_length = kMinMatch - 1;
    int chain = kMaxChain;
    for (std::int32_t cur = head_[Hash(i)]; cur >= 0 && chain-- > 0;
         cur = prev_[static_cast<std::size_t>(cur) & kWindowMask]) {
      const std::size_t distance = i - static_cast<std::size_t>(cur);
      if (distance > kMaxDistance) break;
      const std::uint8_t* there = data_.data() + cur;
      if (there[best_length] != here[best_length] || there[0] != here[0] || there[1] != here[1])
        continue;
      int length = 0;
      while (static_cast<std::size_t>(length) < limit && there[length] == here[length]) ++length;
      if (length > best_length) {
        best_length = length;
        best = {length, distance};
        if (length >= kNiceLength || static_cast<std::size_t>(length) == limit) break;
      }
    }
    if (best.length == kMinMatch && best.distance > kFarShortMatch) best = {};
    return best;
  }

 private:
  std::uint32_t Hash(std::size_t i) const {
    std::uint32_t v = data_[i] | (data_[i + 1] << 8) | (data_[i + 2] << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  std::span<const std::uint8_t> data_;
  std::vector<std::int32_t>& head_;
  std::vector<std::int32_t>& prev_;
};

int PositionCode(std::uint32_t p) { return p == 0 ? 0 : std::bit_width(p); }

struct Table {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint16_t> codes;
  int single = -1;  // the one symbol of a one-symbol table
};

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

template <typename Out>
void PutSymbol(Out& out, const Table& table, int symbol) {
  out.Put(table.codes[symbol], table.lengths[symbol]);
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

struct Tokens {
  std::vector<std::uint16_t> code;      // 0..255 literal, 256.. match of length code - 253
  std::vector<std::uint16_t> position;  // distance - 1, for matches
  void Literal(std::uint8_t byte) {
    code.push_back(byte);
    position.push_back(0);
  }
  void Copy(int length, std::size_t distance) {
    code.push_back(static_cast<std::uint16_t>(256 + length - kMinMatch));
    position.push_back(static_cast<std::uint16_t>(distance - 1));
  }
  std::size_t size() const { return code.size(); }
};

// Counts bits instead of writing them.
struct BitCounter {
  std::uint64_t bits = 0;
  void Put(std::uint32_t, int count) { bits += static_cast<std::uint64_t>(count); }
};

struct Frequencies {
  std::array<std::uint32_t, kLiteralCodes> literal{};
  std::array<std::uint32_t, kPositionCodes> position{};
  std::size_t tokens = 0;

  void Add(const Tokens& all, std::size_t begin, std::size_t end) {
    for (std::size_t t = begin; t < end; ++t) {
      ++literal[all.code[t]];
      if (all.code[t] >= 256) ++position[PositionCode(all.position[t])];
    }
    tokens += end - begin;
  }
  void Add(const Frequencies& other) {
    for (int i = 0; i < kLiteralCodes; ++i) literal[i] += other.literal[i];
    for (int i = 0; i < kPositionCodes; ++i) position[i] += other.position[i];
    tokens += other.tokens;
  }
};

struct BlockTables {
  Table literal;
  Table position;
};

// The block's token count and its three tables.
template <typename Out>
BlockTables PutBlockHead(Out& out, const Frequencies& freq) {
  // libarchive refuses a block whose literal table has the one-symbol form, so a block of a
  // single repeated literal gets a second, unused, symbol.
  std::array<std::uint32_t, kLiteralCodes> literal_freq = freq.literal;
  if (std::count_if(literal_freq.begin(), literal_freq.end(),
                    [](std::uint32_t f) { return f > 0; }) == 1) {
    ++literal_freq[literal_freq[0] == 0 ? 0 : 1];
  }
  BlockTables tables{MakeTable(literal_freq), MakeTable(freq.position)};
  const Table& literal = tables.literal;
  out.Put(static_cast<std::uint32_t>(freq.tokens), 16);
  const int n = UsedCount(literal.lengths);
  std::array<std::uint32_t, kLengthCodes> length_freq{};
  VisitLiteralLengths(literal.lengths, n, [&](int symbol, int, int) { ++length_freq[symbol]; });
  const Table lengths = MakeTable(length_freq);
  PutLengths(out, lengths, 5, 3);
  out.Put(n, 9);
  VisitLiteralLengths(literal.lengths, n, [&](int symbol, int extra, int extra_bits) {
    PutSymbol(out, lengths, symbol);
    out.Put(extra, extra_bits);
  });
  PutLengths(out, tables.position, 4, -1);
  return tables;
}

// The block's size in bits, leaving out the position codes' extra bits (which any split
// of the tokens pays alike).
std::uint64_t BlockBits(const Frequencies& freq) {
  BitCounter counter;
  const BlockTables tables = PutBlockHead(counter, freq);
  for (int i = 0; i < kLiteralCodes; ++i)
    counter.bits += std::uint64_t{freq.literal[i]} * tables.literal.lengths[i];
  for (int i = 0; i < kPositionCodes; ++i)
    counter.bits += std::uint64_t{freq.position[i]} * tables.position.lengths[i];
  return counter.bits;
}

void WriteBlock(BitStream& out, const Tokens& tokens, std::size_t begin, std::size_t end) {
  Frequencies freq;
  freq.Add(tokens, begin, end);
  const BlockTables tables = PutBlockHead(out, freq);
  for (std::size_t t = begin; t < end; ++t) {
    const int c = tokens.code[t];
    PutSymbol(out, tables.literal, c);
    if (c < 256) continue;
    const std::uint32_t p = tokens.position[t];
    const int pc = PositionCode(p);
    PutSymbol(out, tables.position, pc);
    if (pc > 1) out.Put(p, pc - 1);
  }
}

// Splits the tokens into blocks: each run of tokens joins the block before it while one
// table for both costs less than a table each.
void WriteBlocks(BitStream& out, const Tokens& tokens) {
  std::size_t block_begin = 0;
  Frequencies block;
  std::uint64_t block_bits = 0;
  for (std::size_t begin = 0; begin < tokens.size(); begin += kSegmentTokens) {
    const std::size_t end = std::min(tokens.size(), begin + kSegmentTokens);
    Frequencies segment;
    segment.Add(tokens, begin, end);
    const std::uint64_t segment_bits = BlockBits(segment);
    Frequencies joined = block;
    joined.Add(segment);
    const std::uint64_t joined_bits = block.tokens == 0 ? segment_bits : BlockBits(joined);
    if (block.tokens == 0 ||
        (joined.tokens <= kMaxBlockTokens && joined_bits <= block_bits + segment_bits)) {
      block = joined;
      block_bits = joined_bits;
      continue;
    }
    WriteBlock(out, tokens, block_begin, begin);
    block_begin = begin;
    block = segment;
    block_bits = segment_bits;
  }
  if (block.tokens > 0) WriteBlock(out, tokens, block_begin, tokens.size());
}

}  // namespace

BitStream CompressLh5(std::span<const std::uint8_t> data) {
  BitStream out;
  // Each thread keeps its tables and token buffers, so that compressing many small files
  // does not allocate (and fault in) fresh memory for each.
  thread_local std::vector<std::int32_t> head;
  thread_local std::vector<std::int32_t> prev;
  thread_local Tokens tokens;
  MatchFinder finder(data, head, prev);
  tokens.code.clear();
  tokens.position.clear();

  // Lazy matching: a match found at i is emitted only when the match at i + 1 is no longer.
  const std::size_t n = data.size();
  Match pending;
  bool literal_pending = false;
  std::size_t i = 0;
  while (i < n) {
    Match current;
    if (pending.length < kLazyLimit) current = finder.Find(i);
    finder.Insert(i);
    if (pending.length >= kMinMatch && current.length <= pending.length) {
      tokens.Copy(pending.length, pending.distance);
      const std::size_t end = i - 1 + static_cast<std::size_t>(pending.length);
      for (std::size_t j = i + 1; j < end; ++j) finder.Insert(j);
      i = end;
      pending = {};
      literal_pending = false;
      continue;
    }
    if (literal_pending) {
      tokens.Literal(data[i - 1]);
    }
    literal_pending = true;
    pending = current;
    ++i;
  }
  if (literal_pending) tokens.Literal(data[n - 1]);
  WriteBlocks(out, tokens);
  return out;
}

}  // namespace platform::programs
