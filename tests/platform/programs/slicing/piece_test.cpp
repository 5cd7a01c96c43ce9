// SPDX-License-Identifier: MIT
// The piece header on its own: its bytes round trip, damage anywhere is seen, and the pieces'
// names.
#include "platform/programs/slicing/piece.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/programs/common/crc.h"

namespace platform::programs {
namespace {

TEST(Pieces, HeaderRoundTripAndDamage) {
  PieceHeader header{"DATA1221.LZH", 7, true, 123456, 0xDEADBEEF, 9876543210ull, 0x01020304};
  const std::string bytes = EncodePieceHeader(header);
  ASSERT_EQ(bytes.size(), kPieceHeaderSize);
  EXPECT_EQ(DecodePieceHeader(Bytes(bytes.data(), bytes.size())), header);
  for (std::size_t at : {0u, 10u, 22u, 30u, 47u}) {
    std::string damaged = bytes;
    damaged[at] ^= 0x04;
    EXPECT_FALSE(DecodePieceHeader(Bytes(damaged.data(), damaged.size()))) << at;
  }
  // A name field without its NUL, under a sound CRC, is no header either.
  std::string unended = bytes;
  unended.replace(8, 13, "ABCDEFGH.LZHX");
  const std::uint32_t crc = Crc32(0, Bytes(unended.data(), kPieceHeaderSize - 4));
  for (int i = 0; i < 4; ++i) unended[kPieceHeaderSize - 4 + i] = static_cast<char>(crc >> (8 * i));
  EXPECT_FALSE(DecodePieceHeader(Bytes(unended.data(), unended.size())));
  EXPECT_EQ(PieceName("DATA1221.LZH", 1), "DATA1221.L01");
  EXPECT_EQ(PieceName("AB1221.LZH", 12), "AB1221.L12");
}

}  // namespace
}  // namespace platform::programs
