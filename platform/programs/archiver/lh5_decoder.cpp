// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/lh5_decoder.h"

#include <algorithm>
#include <cstring>

namespace platform::programs::lh5 {

template <int kLookupBits, int kSymbols>
bool CodeTable<kLookupBits, kSymbols>::Build(std::span<const std::uint8_t> lengths) {
  count_.fill(0);
  for (const std::uint8_t length : lengths) {
    if (length > kMaxCodeLength) return false;
    ++count_[length];
  }
  count_[0] = 0;
  // Canonical codes: each length's codes follow the shorter ones', in symbol order.
  std::uint32_t code = 0;
  std::uint16_t start = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    if (code + count_[length] > (1u << length)) return false;
    first_[length] = static_cast<std::uint16_t>(code);
    start_[length] = start;
    start = static_cast<std::uint16_t>(start + count_[length]);
    code = (code + count_[length]) << 1;
  }
  std::array<std::uint16_t, kMaxCodeLength + 1> next = start_;
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] != 0) sorted_[next[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
  }
  // The short codes, in code order, fill the lookup from its start, one run each; what
  // follows them starts a longer code, or none.
  auto* at = lookup_.data();
  for (int length = 1; length <= kLookupBits; ++length) {
    const int span = 1 << (kLookupBits - length);
    for (int k = 0; k < count_[length]; ++k) {
      const int symbol = sorted_[start_[length] + k];
      at = std::fill_n(at, span, static_cast<std::uint16_t>(symbol << 5 | length));
    }
  }
  std::fill(at, lookup_.data() + lookup_.size(), kLonger);
  return true;
}

template <int kLookupBits, int kSymbols>
typename CodeTable<kLookupBits, kSymbols>::Found CodeTable<kLookupBits, kSymbols>::FindLonger(
    std::uint32_t bits) const {
  for (int length = kLookupBits + 1; length <= kMaxCodeLength; ++length) {
    const std::uint32_t offset = (bits >> (16 - length)) - first_[length];
    if (offset < count_[length]) return {sorted_[start_[length] + offset], length};
  }
  return {-1, 0};
}

template class CodeTable<10, kLiteralCodes>;
template class CodeTable<7, kLengthCodes>;

namespace {

constexpr int kBlockTokenBits = 16;
constexpr int kLengthCountBits = 5;
constexpr int kLiteralCountBits = 9;
constexpr int kPositionCountBits = 4;
// The code-length table: after its third entry a 2-bit count of zero lengths.
constexpr int kLengthZerosAfter = 3;

}  // namespace

Decoder::Decoder(Input input, std::size_t input_piece, std::uint64_t size)
    : input_(std::move(input)),
      piece_(new std::uint8_t[std::max<std::size_t>(input_piece, 1)]),
      piece_size_(std::max<std::size_t>(input_piece, 1)),
      // Room for a whole small member; a large one keeps the window and 56 KiB after it.
      out_size_(static_cast<std::size_t>(
                    std::min<std::uint64_t>(size, kWindow + std::size_t{56} * 1024)) +
                kMaxMatch),
      left_(size) {
  out_.reset(new std::uint8_t[out_size_ + 2 * kWord]);  // a copy's last 16 bytes may go past
}

std::size_t Decoder::Read(std::span<char> buffer) {
  if (given_ == decoded_) Produce();
  const std::size_t n = std::min(buffer.size(), decoded_ - given_);
  if (n == 0 && unusual_) throw Unusual{};
  std::memcpy(buffer.data(), out_.get() + given_, n);
  given_ += n;
  return n;
}

// Decodes what fits after the bytes handed out, first moving the window to the front.
void Decoder::Produce() {
  if (left_ == 0 || unusual_) return;
  if (decoded_ + kMaxMatch > out_size_) {
    const std::size_t keep = std::min<std::size_t>(decoded_, kWindow);
    std::memmove(out_.get(), out_.get() + decoded_ - keep, keep);
    before_ += decoded_ - keep;
    given_ = decoded_ = keep;
  }
  try {
    DecodeTokens();
  } catch (const Unusual&) {
    unusual_ = true;  // what was decoded before it is handed out first
  }
}

void Decoder::DecodeTokens() {
  while (left_ != 0 && decoded_ + kMaxMatch <= out_size_) {
    if (block_left_ == 0) StartBlock();
    --block_left_;
    // A token's codes and extra bits take 44 bits at most: one refill, and one look at
    // whether the input's end was passed.
    Refill();
    const int symbol = InHand(literals_);
    if (symbol < 256) {
      if (bit_count_ < 0) throw Unusual{};
      out_[decoded_++] = static_cast<std::uint8_t>(symbol);
      --left_;
      continue;
    }
    const auto length = static_cast<std::size_t>(symbol - 256 + kMinMatch);
    const int code = InHand(positions_);
    const std::uint32_t p = code <= 1 ? code : (1u << (code - 1)) + InHandBits(code - 1);
    if (bit_count_ < 0) throw Unusual{};
    Copy(p + 1, length);
  }
}

void Decoder::Copy(std::size_t distance, std::size_t length) {
  if (distance > before_ + decoded_) throw Unusual{};
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, left_));
  std::uint8_t* to = out_.get() + decoded_;
  const std::uint8_t* from = to - distance;
  // By 16 or 8 bytes, each read from bytes already there; the last may write past the copy,
  // into the room the buffer keeps after it.
  if (distance >= 2 * kWord) {
    for (std::size_t i = 0; i < length; i += 2 * kWord) std::memcpy(to + i, from + i, 2 * kWord);
  } else if (distance >= kWord) {
    for (std::size_t i = 0; i < length; i += kWord) std::memcpy(to + i, from + i, kWord);
  } else {
    for (std::size_t i = 0; i < length; ++i) to[i] = from[i];  // the copy repeats itself
  }
  decoded_ += length;
  left_ -= length;
}

void Decoder::StartBlock() {
  block_left_ = Take(kBlockTokenBits);
  if (block_left_ == 0) throw Unusual{};
  ReadSmallTable(lengths_, kLengthCodes, kLengthCountBits, kLengthZerosAfter);
  ReadLiteralTable();
  ReadSmallTable(positions_, kPositionCodes, kPositionCountBits, -1);
}

// A table's count of code lengths; 0 for a table of one symbol, which is then made.
template <typename Table>
int Decoder::LengthCount(Table& table, int symbols, int count_bits) {
  const auto n = static_cast<int>(Take(count_bits));
  if (n == 0) {
    const auto symbol = static_cast<int>(Take(count_bits));
    if (symbol >= symbols) throw Unusual{};
    table.Single(symbol);
  }
  if (n > symbols) throw Unusual{};
  return n;
}

// A table of 3-bit lengths, 7 and above continued in unary; after entry `zeros_after` a
// 2-bit count of zero lengths.
void Decoder::ReadSmallTable(SmallTable& table, int symbols, int count_bits, int zeros_after) {
  const int n = LengthCount(table, symbols, count_bits);
  if (n == 0) return;
  std::array<std::uint8_t, kLengthCodes> lengths{};
  int i = 0;
  while (i < n) {
    auto length = static_cast<std::uint8_t>(Take(3));
    if (length == 7) {
      while (Take(1) == 1) {
        if (++length > kMaxCodeLength) throw Unusual{};
      }
    }
    lengths[i++] = length;
    if (i == zeros_after) {
      i += static_cast<int>(Take(2));
      if (i > symbols) throw Unusual{};
    }
  }
  if (!table.Build(std::span<const std::uint8_t>(lengths.data(), symbols))) throw Unusual{};
}

// The literal/length table's lengths, in symbols of the code-length table: 0 one zero, 1 a
// run of 3 to 18 zeros, 2 a run of 20 to 531, k + 2 the length k.
void Decoder::ReadLiteralTable() {
  const int n = LengthCount(literals_, kLiteralCodes, kLiteralCountBits);
  if (n == 0) return;
  std::array<std::uint8_t, kLiteralCodes> lengths{};
  int i = 0;
  while (i < n) {
    const int symbol = Decode(lengths_);
    if (symbol > 2) {
      lengths[i++] = static_cast<std::uint8_t>(symbol - 2);
      continue;
    }
    const int zeros = symbol == 0   ? 1
                      : symbol == 1 ? static_cast<int>(Take(4)) + 3
                                    : static_cast<int>(Take(kLiteralCountBits)) + 20;
    i += zeros;
    if (i > kLiteralCodes) throw Unusual{};
  }
  // The lengths after the last one read are all 0.
  if (!literals_.Build(std::span<const std::uint8_t>(lengths.data(), i))) throw Unusual{};
}

template <typename Table>
int Decoder::InHand(const Table& table) {
  const typename Table::Found found = table.Find(Peek16());
  if (found.symbol < 0) throw Unusual{};
  bits_ <<= found.length;
  bit_count_ -= found.length;
  return found.symbol;
}

template <typename Table>
int Decoder::Decode(const Table& table) {
  if (bit_count_ < kMaxCodeLength) Refill();
  const int symbol = InHand(table);
  if (bit_count_ < 0) throw Unusual{};
  return symbol;
}

// Byte by byte near the end of a piece; past the input's end the bits read as zeros, and
// taking one of them is refused.
void Decoder::RefillByBytes() {
  while (bit_count_ <= 56) {
    if (next_ == end_ && !FillInput()) return;
    bits_ |= std::uint64_t{*next_++} << (56 - bit_count_);
    bit_count_ += 8;
  }
}

bool Decoder::FillInput() {
  const std::size_t got = input_(std::span<std::uint8_t>(piece_.get(), piece_size_));
  next_ = piece_.get();
  end_ = next_ + got;
  return got != 0;
}

}  // namespace platform::programs::lh5
