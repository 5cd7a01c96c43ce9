// SPDX-License-Identifier: MIT
// A bit stream written most significant bit first, as LZH's -lh5- data is. Streams of
// separately compressed pieces of one member are joined with Append.
#pragma once

#include <cstdint>
#include <string>

namespace platform::programs {

class BitStream {
 public:
  // Appends the low `count` bits of `bits` (count at most 32).
  void Put(std::uint32_t bits, int count) {
    acc_ = (acc_ << count) | (bits & ((std::uint64_t{1} << count) - 1));
    acc_bits_ += count;
    while (acc_bits_ >= 8) {
      acc_bits_ -= 8;
      bytes_.push_back(static_cast<char>(acc_ >> acc_bits_));
    }
  }
  void Append(const BitStream& other);
  std::uint64_t bit_count() const { return bytes_.size() * 8 + acc_bits_; }
  // Hands out the whole bytes written so far; the bits of an unfinished byte stay.
  std::string TakeBytes();
  // Pads the last byte with zero bits and hands out everything.
  std::string Finish();
  // Empties the stream, keeping the room its bytes took.
  void Clear() {
    bytes_.clear();
    acc_ = 0;
    acc_bits_ = 0;
  }

 private:
  std::string bytes_;
  std::uint64_t acc_ = 0;
  int acc_bits_ = 0;
};

}  // namespace platform::programs
