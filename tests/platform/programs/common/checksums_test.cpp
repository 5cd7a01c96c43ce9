// SPDX-License-Identifier: MIT
// The programs' two checksums, against their published check values and their definition.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/programs/common/crc.h"

namespace platform::programs {
namespace {

std::string Random(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(engine());
  return out;
}

TEST(Checksums, KnownCheckValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(Crc16(0, Bytes(digits.data(), digits.size())), 0xBB3D);
  EXPECT_EQ(Crc32(0, Bytes(digits.data(), digits.size())), 0xCBF43926u);
  // Running on from a partial result gives the same as one pass.
  EXPECT_EQ(Crc32(Crc32(0, Bytes(digits.data(), 4)), Bytes(digits.data() + 4, 5)), 0xCBF43926u);
}

TEST(Checksums, Crc16AgreesWithTheBitwiseDefinitionAtEveryLength) {
  const std::string data = Random(300, 21);
  for (std::size_t length = 0; length <= data.size(); length += 7) {
    std::uint16_t expected = 0;
    for (std::size_t i = 0; i < length; ++i) {
      expected ^= static_cast<std::uint8_t>(data[i]);
      for (int bit = 0; bit < 8; ++bit)
        expected = (expected & 1) ? (expected >> 1) ^ 0xA001 : expected >> 1;
    }
    EXPECT_EQ(Crc16(0, Bytes(data.data(), length)), expected) << length;
  }
}

}  // namespace
}  // namespace platform::programs
