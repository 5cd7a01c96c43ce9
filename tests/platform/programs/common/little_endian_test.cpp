// SPDX-License-Identifier: MIT
// The one reader and writer of the formats' little-endian fields.
#include "platform/programs/common/little_endian.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::programs {
namespace {

TEST(LittleEndianField, WritesTheLowBytesFirstAndReadsThemBack) {
  struct Case {
    Field field;
    std::uint64_t value;
    std::string bytes;  // the record after the write, from "ab" on
  };
  const Case cases[] = {
      {{0, 1}, 0x1FF, std::string("\xFF", 1) + "b"},  // only the field's bytes are written
      {{1, 2}, 0xBEEF, "a\xEF\xBE"},                  // grows the record to the field's end
      {{2, 4}, 0x12345678, std::string("ab\x78\x56\x34\x12")},
      {{4, 8}, 0x0102030405060708, std::string("ab\0\0\x08\x07\x06\x05\x04\x03\x02\x01", 12)},
  };
  for (const Case& c : cases) {
    std::string record = "ab";
    PutLe(record, c.field, c.value);
    EXPECT_EQ(record, c.bytes) << c.field.at;
    const auto* raw = reinterpret_cast<const std::uint8_t*>(record.data());
    const std::uint64_t mask = c.field.width == 8 ? ~0ULL : (1ULL << (8 * c.field.width)) - 1;
    EXPECT_EQ(GetLe({raw, record.size()}, c.field), c.value & mask) << c.field.at;
  }
}

}  // namespace
}  // namespace platform::programs
