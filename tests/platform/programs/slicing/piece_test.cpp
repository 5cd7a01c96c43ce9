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
  // The bytes as pieces on diskettes hold them: magic, name, number, last, the piece's length and
  // CRC-32, the archive's, the header's own CRC-32.
  EXPECT_EQ(bytes, std::string("QSLICE\x1A\x01"
                               "DATA1221.LZH\0"
                               "\x07\x00\x01\x40\xE2\x01\x00\xEF\xBE\xAD\xDE"
                               "\xEA\x16\xB0\x4C\x02\x00\x00\x00\x04\x03\x02\x01"
                               "\x91\x96\xBF\x27",
                               kPieceHeaderSize));
  EXPECT_EQ(DecodePieceHeader(Bytes(bytes.data(), bytes.size())), header);
  for (std::size_t at : {0u, 10u, 22u, 30u, 47u}) {
    std::string damaged = bytes;
    damaged[at] ^= 0x04;
    EXPECT_FALSE(DecodePieceHeader(Bytes(damaged.data(), damaged.size()))) << at;
  }
  // A name field without its NUL, under a sound CRC, is no header either.
  std::string unended = bytes;
  unended.replace(piece::kName.at, piece::kName.width, "ABCDEFGH.LZHX");
  PutLe(unended, piece::kHeaderCrc, Crc32(0, Bytes(unended.data(), piece::kHeaderCrc.at)));
  EXPECT_FALSE(DecodePieceHeader(Bytes(unended.data(), unended.size())));
  EXPECT_EQ(PieceName("DATA1221.LZH", 1), "DATA1221.L01");
  EXPECT_EQ(PieceName("AB1221.LZH", 12), "AB1221.L12");
}

}  // namespace
}  // namespace platform::programs
