// SPDX-License-Identifier: MIT
// The pieces slice cuts an archive into: each piece file starts with a header that names the
// archive, gives the piece's number, whether it is the last, the length and CRC-32 of the
// data that follows, and the whole archive's length and CRC-32 (so that pieces of another
// copy of an archive of the same name are told apart); the header has its own CRC-32.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/programs/common/little_endian.h"

namespace platform::programs {

struct PieceHeader {
  // The archive's 8.3 name as DOS lists it ("DATA1221.LZH"; a long name's alias): a plain
  // name, never a path. Both sides name the pieces from it alone.
  std::string archive_name;
  int number = 1;  // 1 to 99
  bool last = false;
  std::uint32_t length = 0;  // data bytes in this piece
  std::uint32_t crc = 0;     // CRC-32 of those bytes
  std::uint64_t total_length = 0;
  std::uint32_t total_crc = 0;
  friend bool operator==(const PieceHeader&, const PieceHeader&) = default;
};

// Where the header's fields stand, from its first byte: the one table its writer and its
// reader take them from. The numbers are little-endian.
namespace piece {
constexpr Field kMagic{0, 8};
constexpr Field kName{8, 13};  // the archive's name, ended by a NUL within the field
constexpr Field kNumber{21, 2};
constexpr Field kLast{23, 1};  // 1 in the last piece, else 0
constexpr Field kLength{24, 4};
constexpr Field kCrc{28, 4};
constexpr Field kTotalLength{32, 8};
constexpr Field kTotalCrc{40, 4};
constexpr Field kHeaderCrc{44, 4};  // CRC-32 of the bytes before it
}  // namespace piece

constexpr std::size_t kPieceHeaderSize = piece::kHeaderCrc.end();
constexpr int kMaxPieces = 99;

std::string EncodePieceHeader(const PieceHeader& header);
// Nothing when the bytes are not a sound piece header, or name no plain 8.3 file.
std::optional<PieceHeader> DecodePieceHeader(std::span<const std::uint8_t> bytes);

// Why the header of the file `name` is not piece `number` of the archive whose first piece's
// header is `first` (damaged, of another copy, another number); nothing when it is. slice's
// readers (splice, quelm-drive's join) take a piece by this one rule.
std::optional<std::string> PieceMismatch(const PieceHeader& first,
                                         const std::optional<PieceHeader>& header, int number,
                                         const std::string& name);

// A name a piece header may carry: an 8.3 name without a drive, folder, wildcard or device.
bool IsPlainArchiveName(std::string_view name);

// The one rule for the pieces' names, for slice and splice alike: "DATA1221.LZH" and 2 give
// "DATA1221.L02".
std::string PieceName(std::string_view archive_name, int number);

}  // namespace platform::programs
