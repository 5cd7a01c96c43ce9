// SPDX-License-Identifier: MIT
// The fixed fields of the formats the programs read and write (LZH headers, slice's pieces):
// where a field stands, and the one reader and the one writer of its little-endian number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform::programs {

// A field of `width` bytes (1 to 8) at `at`, counted from the start of its record.
struct Field {
  std::size_t at;
  std::size_t width;
  constexpr std::size_t end() const { return at + width; }
};

// The field's number, least significant byte first.
inline std::uint64_t GetLe(std::span<const std::uint8_t> bytes, Field field) {
  std::uint64_t value = 0;
  for (std::size_t i = field.width; i-- > 0;) value = (value << 8) | bytes[field.at + i];
  return value;
}

// Writes `value`'s low bytes into the field, growing `out` to the field's end where it is
// shorter.
inline void PutLe(std::string& out, Field field, std::uint64_t value) {
  if (out.size() < field.end()) out.resize(field.end(), '\0');
  for (std::size_t i = 0; i < field.width; ++i)
    out[field.at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace platform::programs
