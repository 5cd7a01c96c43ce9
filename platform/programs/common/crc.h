// SPDX-License-Identifier: MIT
// The programs' two checksums: CRC-16/ARC (LZH member data and headers) and CRC-32 (the
// cutter's pieces).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::programs {

std::uint16_t Crc16(std::uint16_t crc, std::span<const std::uint8_t> data);
std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> data);

inline std::span<const std::uint8_t> Bytes(const void* data, std::size_t size) {
  return {static_cast<const std::uint8_t*>(data), size};
}

}  // namespace platform::programs
