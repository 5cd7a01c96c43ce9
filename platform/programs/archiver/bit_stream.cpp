// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/bit_stream.h"

namespace platform::programs {

void BitStream::Append(const BitStream& other) {
  if (acc_bits_ == 0) {
    bytes_ += other.bytes_;
  } else {
    for (char byte : other.bytes_) Put(static_cast<std::uint8_t>(byte), 8);
  }
  Put(static_cast<std::uint32_t>(other.acc_), other.acc_bits_);
}

std::string BitStream::TakeBytes() {
  std::string out;
  out.swap(bytes_);
  return out;
}

std::string BitStream::Finish() {
  if (acc_bits_ > 0) Put(0, 8 - acc_bits_);
  return TakeBytes();
}

}  // namespace platform::programs
