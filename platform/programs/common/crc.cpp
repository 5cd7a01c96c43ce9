// SPDX-License-Identifier: MIT
#include "platform/programs/common/crc.h"

#include <array>

namespace platform::programs {

namespace {

// Reflected table-driven CRCs: `polynomial` is the bit-reversed generator.
template <typename Word>
constexpr std::array<Word, 256> MakeTable(Word polynomial) {
  std::array<Word, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    Word value = static_cast<Word>(i);
    // Eight shifts make the entry the CRC of the single byte i, started from zero: with 0xA001, i
    // = 1 becomes 0xA001, 0xF001, 0xD801 and finally 0xC0C1.
    for (int bit = 0; bit < 8; ++bit) {
      value = (value & 1) ? static_cast<Word>((value >> 1) ^ polynomial)
                          : static_cast<Word>(value >> 1);
    }
    table[i] = value;
  }
  return table;
}

constexpr auto kCrc16Table = MakeTable<std::uint16_t>(0xA001);

// Slicing by eight: table k gives the CRC of a byte followed by k zero bytes, so that eight
// bytes are taken in one step.
constexpr std::array<std::array<std::uint16_t, 256>, 8> MakeSlices() {
  std::array<std::array<std::uint16_t, 256>, 8> slices{};
  slices[0] = kCrc16Table;
  for (std::size_t k = 1; k < 8; ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      // Appends one zero byte to the previous table's CRC, so the tables must be filled in rising
      // k.
      const std::uint16_t prev = slices[k - 1][b];
      slices[k][b] = static_cast<std::uint16_t>((prev >> 8) ^ kCrc16Table[prev & 0xFF]);
    }
  }
  return slices;
}
constexpr auto kCrc16Slices = MakeSlices();
constexpr auto kCrc32Table = MakeTable<std::uint32_t>(0xEDB88320u);

}  // namespace

// Passing a result back as crc continues it over the next piece.
std::uint16_t Crc16(std::uint16_t crc, std::span<const std::uint8_t> data) {
  const auto& t = kCrc16Slices;
  while (data.size() >= 8) {
    const std::uint8_t* p = data.data();
    // A 16-bit CRC reaches only into the first two bytes. p[0] has seven bytes after it, hence
    // t[7], down to t[0] for p[7].
    const unsigned a = crc ^ (p[0] | (p[1] << 8));
    crc = static_cast<std::uint16_t>(t[7][a & 0xFF] ^ t[6][a >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^
                                     t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    data = data.subspan(8);
  }
  // The last zero to seven bytes, one at a time.
  for (std::uint8_t byte : data) {
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ byte) & 0xFF]);
  }
  return crc;
}

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> data) {
  // Undoes the previous call's final inversion, so pieces chain from a starting crc of 0.
  crc = ~crc;
  for (std::uint8_t byte : data) crc = (crc >> 8) ^ kCrc32Table[(crc ^ byte) & 0xFF];
  return ~crc;
}

}  // namespace platform::programs
