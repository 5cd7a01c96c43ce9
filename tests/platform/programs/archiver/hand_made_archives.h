// SPDX-License-Identifier: MIT
// LZH members built byte by byte from the published header layouts of levels 0 to 3, for
// archives of other systems' LZH tools: their OS ids and extended headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/programs/common/crc.h"

namespace platform::programs::hand {

struct Extended {
  std::uint8_t type = 0;
  std::string data;
};

// Common extended header types.
constexpr std::uint8_t kName = 0x01;
constexpr std::uint8_t kFolder = 0x02;  // folder names, each ended by 0xFF
constexpr std::uint8_t kComment = 0x3F;
constexpr std::uint8_t kDosAttributes = 0x40;
constexpr std::uint8_t kWindowsTimes = 0x41;  // creation, modification, access: FILETIME each
constexpr std::uint8_t kUnixMode = 0x50;
constexpr std::uint8_t kUnixOwner = 0x51;  // gid, uid
constexpr std::uint8_t kUnixTime = 0x54;
constexpr std::uint8_t kOs2Attributes = 0x7E;

struct Member {
  int level = 2;
  char os = 'M';                   // levels 1 to 3
  std::string base_name;           // levels 0 and 1: the name in the fixed part
  std::vector<Extended> extended;  // levels 1 to 3
  std::string data;                // stored as it stands (-lh0-)
  std::uint32_t time = 0;  // levels 0 and 1: DOS time (time word low, date word high); 2, 3: Unix
  std::string method = "-lh0-";
  std::string packed;  // the data as stored; `data` itself when empty
};

inline void Le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

inline std::uint32_t DosTime(int year, int month, int day, int hour, int minute, int second) {
  const std::uint32_t date = ((year - 1980) << 9) | (month << 5) | day;
  const std::uint32_t time = (hour << 11) | (minute << 5) | (second / 2);
  return (date << 16) | time;
}

inline std::string Bytes(const Member& m) {
  const std::string& packed = m.packed.empty() ? m.data : m.packed;
  const std::uint16_t crc = Crc16(0, programs::Bytes(m.data.data(), m.data.size()));
  // The chain of extended headers: each is preceded by its size (size field, type and data),
  // the last by 0.
  const int size_bytes = m.level == 3 ? 4 : 2;
  std::string chain;
  for (const Extended& e : m.extended) {
    Le(chain, e.data.size() + size_bytes + 1, size_bytes);
    chain.push_back(static_cast<char>(e.type));
    chain += e.data;
  }
  Le(chain, 0, size_bytes);
  std::string fixed = m.method;
  if (m.level <= 1) {
    // The fixed part ends with the first size of the chain; level 1's packed size counts
    // the rest of the chain.
    const std::string after = m.level == 1 ? chain.substr(2) : std::string();
    Le(fixed, packed.size() + after.size(), 4);
    Le(fixed, m.data.size(), 4);
    Le(fixed, m.time, 4);
    fixed.push_back(m.level == 1 ? 0x20 : 0x00);
    fixed.push_back(static_cast<char>(m.level));
    fixed.push_back(static_cast<char>(m.base_name.size()));
    fixed += m.base_name;
    Le(fixed, crc, 2);
    if (m.level == 1) fixed += std::string(1, m.os) + chain.substr(0, 2);
    std::uint8_t sum = 0;
    for (unsigned char c : fixed) sum = static_cast<std::uint8_t>(sum + c);
    return std::string(1, static_cast<char>(fixed.size())) + static_cast<char>(sum) + fixed +
           after + packed;
  }
  Le(fixed, packed.size(), 4);
  Le(fixed, m.data.size(), 4);
  Le(fixed, m.time, 4);
  fixed.push_back(0x20);
  fixed.push_back(static_cast<char>(m.level));
  Le(fixed, crc, 2);
  fixed.push_back(m.os);
  std::string out;
  if (m.level == 2) {
    Le(out, 2 + fixed.size() + chain.size(), 2);
    return out + fixed + chain + packed;
  }
  Le(out, 4, 2);  // level 3: the word size in place of the header size
  Le(fixed, 2 + fixed.size() + 4 + chain.size(), 4);
  return out + fixed + chain + packed;
}

}  // namespace platform::programs::hand
