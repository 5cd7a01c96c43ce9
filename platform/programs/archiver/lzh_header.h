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

#include "platform/programs/common/little_endian.h"

namespace platform::programs {

// The LZH member header by name: where its fields stand, counted from its first byte, at each
// level, and the methods this archiver writes. Every reader and writer of header bytes here
// takes them from this table. The numbers are little-endian.
namespace lzh {
constexpr std::string_view kStored = "-lh0-";
constexpr std::string_view kLh5 = "-lh5-";
constexpr std::string_view kDirectory = "-lhd-";  // a folder: no data

// At every level.
constexpr Field kMethod{2, 5};
constexpr Field kPackedSize{7, 4};  // level 1: the extended headers after the fixed part too
constexpr Field kOriginalSize{11, 4};
constexpr Field kTime{15, 4};  // levels 0 and 1: DOS date and time; 2 and 3: Unix time
constexpr Field kAttribute{19, 1};
constexpr Field kLevel{20, 1};
// The fewest bytes a header has: a level 0 header with an empty name.
constexpr std::size_t kLeastSize = 24;

// Levels 0 and 1: the name follows its length; after it the data CRC and, at level 1, the OS
// id and the chain of extended headers.
constexpr Field kNameLength{21, 1};
constexpr std::size_t kName = 22;
constexpr std::size_t kLevel1ChainAfterName = 3;

// Levels 2 and 3, whose chain of extended headers starts after the fixed part.
constexpr Field kSize{0, 2};  // level 2: the whole header's size
constexpr Field kDataCrc{21, 2};
constexpr Field kOsId{23, 1};
constexpr std::size_t kLevel2Chain = 24;
constexpr std::size_t kLevel3Chain = 28;  // after the whole header's size, of 4 bytes

// An extended header: its size (2 bytes, 4 at level 3; the size, type and data counted), its
// type, its data.
constexpr std::uint8_t kCrcHeader = 0x00;
constexpr std::uint8_t kNameHeader = 0x01;
constexpr std::uint8_t kDirectoryHeader = 0x02;  // folder names, each ended by 0xFF
// The Unix mode: 2 bytes, the file type's bits and the permission bits, as st_mode has them.
constexpr std::uint8_t kUnixModeHeader = 0x50;
constexpr std::uint32_t kRegularFileType = 0100000;
constexpr std::uint32_t kFolderType = 0040000;
// A symbolic link, as the Unix tools store one: a member of the folder method without data, its
// name field "NAME|TARGET", and this type in its Unix mode.
constexpr std::uint32_t kLinkType = 0120000;
constexpr char kLinkSeparator = '|';
// The range of the Unix time of levels 2 and 3: seconds since 1970, unsigned, 32 bits.
constexpr std::int64_t kLatestTime = 0xFFFFFFFF;
// In the headers written here, the first extended header is the header CRC's: its two bytes
// after the header's own size and type.
constexpr Field kOwnHeaderCrc{kLevel2Chain + 3, 2};
}  // namespace lzh

struct MemberHeader {
  std::string method = std::string(lzh::kLh5);  // lzh::kStored, kLh5 or kDirectory
  std::uint32_t packed_size = 0;
  std::uint32_t original_size = 0;
  std::int64_t unix_time = 0;  // written as the nearest time the header holds
  std::uint16_t crc = 0;       // CRC-16 of the original data
  std::uint32_t mode = 0;      // the host's permission bits (07777); 0: none kept
  // Path components, without separators; the last is the file's name (a directory's own
  // name for a folder).
  std::vector<std::string> path;
  // A symbolic link's text: the member is a link (its method kDirectory, no data).
  std::optional<std::string> link_target;
};

// The header bytes: the fixed part, the header CRC, file name, directory and (with a mode, and
// always for a link) Unix mode extended headers.
std::string EncodeLevel2(const MemberHeader& header);

// The size EncodeLevel2 gives for this path and whether a mode is kept (the sizes, the times
// and the mode's bits do not change it).
std::size_t Level2Size(const MemberHeader& header);

// The path a raw header of level 0 to 3 stores, folders and name, with '/' between folders
// ('\\' and 0xFF separate folders too), before any reader's conversion: what safety checks
// look at. Each field ends at its first NUL. "" when the bytes are too few.
std::string StoredPath(std::span<const std::uint8_t> raw);

// A link member's text as its raw header stores it, byte for byte: what follows the first '|'
// of its path, the folders' field (its 0xFF separators read as '/') and the name's, each up to
// its first NUL; "" when there is none. The library's own text is not the link's where a
// writer keeps the whole text in the name's field: each '/' there becomes '_'.
std::string StoredLinkTarget(std::span<const std::uint8_t> raw);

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
