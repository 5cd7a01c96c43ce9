#include "platform/programs/archiver/crc.h"

#include <array>

namespace platform::programs {

namespace {

// Reflected table-driven CRCs: `polynomial` is the bit-reversed generator.
template <typename Word>
constexpr std::array<Word, 256> MakeTable(Word polynomial) {
  std::array<Word, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    Word value = static_cast<Word>(i);
    for (int bit = 0; bit < 8; ++bit) {
      value = (value & 1) ? static_cast<Word>((value >> 1) ^ polynomial) : static_cast<Word>(value >> 1);
    }
    table[i] = value;
  }
  return table;
}

constexpr auto kCrc16Table = MakeTable<std::uint16_t>(0xA001);
constexpr auto kCrc32Table = MakeTable<std::uint32_t>(0xEDB88320u);

}  // namespace

std::uint16_t Crc16(std::uint16_t crc, std::span<const std::uint8_t> data) {
  for (std::uint8_t byte : data) {
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ byte) & 0xFF]);
  }
  return crc;
}

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> data) {
  crc = ~crc;
  for (std::uint8_t byte : data) crc = (crc >> 8) ^ kCrc32Table[(crc ^ byte) & 0xFF];
  return ~crc;
}

}  // namespace platform::programs
