// SPDX-License-Identifier: MIT
#include "platform/programs/slicing/piece.h"

#include <cstdio>

#include "platform/dos/names.h"
#include "platform/programs/common/crc.h"

namespace platform::programs {

namespace {

constexpr std::string_view kMagic = "QSLICE\x1A\x01";
static_assert(kMagic.size() == piece::kMagic.width);

std::uint32_t HeaderCrc(std::string_view bytes) {
  return Crc32(0, Bytes(bytes.data(), piece::kHeaderCrc.at));
}

}  // namespace

std::string EncodePieceHeader(const PieceHeader& header) {
  std::string out(kPieceHeaderSize, '\0');
  out.replace(piece::kMagic.at, piece::kMagic.width, kMagic);
  // Cut to leave the field its NUL.
  const std::string_view name =
      std::string_view(header.archive_name).substr(0, piece::kName.width - 1);
  out.replace(piece::kName.at, name.size(), name);
  PutLe(out, piece::kNumber, static_cast<std::uint64_t>(header.number));
  PutLe(out, piece::kLast, header.last ? 1 : 0);
  PutLe(out, piece::kLength, header.length);
  PutLe(out, piece::kCrc, header.crc);
  PutLe(out, piece::kTotalLength, header.total_length);
  PutLe(out, piece::kTotalCrc, header.total_crc);
  PutLe(out, piece::kHeaderCrc, HeaderCrc(out));
  return out;
}

std::optional<PieceHeader> DecodePieceHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kPieceHeaderSize) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), kPieceHeaderSize);
  if (text.substr(piece::kMagic.at, piece::kMagic.width) != kMagic) return std::nullopt;
  if (GetLe(bytes, piece::kHeaderCrc) != HeaderCrc(text)) return std::nullopt;
  PieceHeader header;
  // The name ends with a NUL within its field, as written.
  const std::string_view name = text.substr(piece::kName.at, piece::kName.width);
  const std::size_t end = name.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  header.archive_name = name.substr(0, end);
  header.number = static_cast<int>(GetLe(bytes, piece::kNumber));
  header.last = GetLe(bytes, piece::kLast) != 0;
  header.length = static_cast<std::uint32_t>(GetLe(bytes, piece::kLength));
  header.crc = static_cast<std::uint32_t>(GetLe(bytes, piece::kCrc));
  header.total_length = GetLe(bytes, piece::kTotalLength);
  header.total_crc = static_cast<std::uint32_t>(GetLe(bytes, piece::kTotalCrc));
  if (header.number < 1 || header.number > kMaxPieces || !IsPlainArchiveName(header.archive_name))
    return std::nullopt;
  return header;
}

std::optional<std::string> PieceMismatch(const PieceHeader& first,
                                         const std::optional<PieceHeader>& header, int number,
                                         const std::string& name) {
  if (!header) return name + " is damaged";
  if (header->archive_name != first.archive_name || header->total_length != first.total_length ||
      header->total_crc != first.total_crc)
    return name + " belongs to another copy of " + first.archive_name;
  if (header->number != number) return name + " holds piece " + std::to_string(header->number);
  return std::nullopt;
}

bool IsPlainArchiveName(std::string_view name) {
  return dos::IsShortName(name) && !dos::DeviceName(name);
}

std::string PieceName(std::string_view archive_name, int number) {
  const std::size_t dot = archive_name.find('.');
  char extension[8];
  std::snprintf(extension, sizeof extension, ".L%02d", number);
  return std::string(archive_name.substr(0, dot)) + extension;
}

}  // namespace platform::programs
