// SPDX-License-Identifier: MIT
// LZH member headers of level 2, as this archiver writes them, and the stored data CRC of a
// header of any level (0 to 3), read back from its raw bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::programs {

struct MemberHeader {
  std::string method = "-lh5-";  // "-lh0-", "-lh5-" or "-lhd-"
  std::uint32_t packed_size = 0;
  std::uint32_t original_size = 0;
  std::int64_t unix_time = 0;
  std::uint16_t crc = 0;  // CRC-16 of the original data
  // Path components, without separators; the last is the file's name (a directory's own
  // name for "-lhd-").
  std::vector<std::string> path;
};

// The header bytes: the fixed part, the header CRC, file name and directory extended headers.
std::string EncodeLevel2(const MemberHeader& header);

// The size EncodeLevel2 gives for this path (the sizes and times do not change it).
std::size_t Level2Size(const MemberHeader& header);

// The path a raw header of level 0 to 3 stores, folders and name, with '/' between folders
// ('\\' and 0xFF separate folders too), before any reader's conversion: what safety checks
// look at. Each field ends at its first NUL. "" when the bytes are too few.
std::string StoredPath(std::span<const std::uint8_t> raw);

// The raw header as liblhasa gives it: of levels 1 to 3, with the bytes of a header CRC in an
// extended header zeroed (the library checks them so).
std::string WithoutHeaderCrc(std::string_view raw);

// The end of an archive.
constexpr char kEndOfArchive = 0;
// The OS identifier written into our headers. 'U' (Unix) says what the members carry: a
// Unix time stamp and UTF-8 names; readers take an 'M' header whose names are all upper
// case as old DOS names and change them to lower case.
constexpr char kOsId = 'U';

}  // namespace platform::programs
