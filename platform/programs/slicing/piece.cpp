// SPDX-License-Identifier: MIT
#include "platform/programs/slicing/piece.h"

#include <cstdio>

#include "platform/dos/names.h"
#include "platform/programs/common/crc.h"

namespace platform::programs {

namespace {

constexpr std::string_view kMagic = "QSLICE\x1A\x01";
constexpr std::size_t kNameField = 13;

void PutLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

std::uint64_t GetLe(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

}  // namespace

std::string EncodePieceHeader(const PieceHeader& header) {
  std::string out(kMagic);
  std::string name = header.archive_name.substr(0, kNameField - 1);
  name.resize(kNameField, '\0');
  out += name;
  PutLe(out, static_cast<std::uint64_t>(header.number), 2);
  out.push_back(header.last ? 1 : 0);
  PutLe(out, header.length, 4);
  PutLe(out, header.crc, 4);
  PutLe(out, header.total_length, 8);
  PutLe(out, header.total_crc, 4);
  PutLe(out, Crc32(0, Bytes(out.data(), out.size())), 4);
  return out;
}

std::optional<PieceHeader> DecodePieceHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kPieceHeaderSize) return std::nullopt;
  if (std::string_view(reinterpret_cast<const char*>(bytes.data()), kMagic.size()) != kMagic)
    return std::nullopt;
  if (GetLe(bytes, kPieceHeaderSize - 4, 4) != Crc32(0, bytes.first(kPieceHeaderSize - 4)))
    return std::nullopt;
  PieceHeader header;
  std::size_t at = kMagic.size();
  // The name ends with a NUL within its field, as written.
  const std::string_view name(reinterpret_cast<const char*>(bytes.data() + at), kNameField);
  const std::size_t end = name.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  header.archive_name = name.substr(0, end);
  at += kNameField;
  header.number = static_cast<int>(GetLe(bytes, at, 2));
  header.last = bytes[at + 2] != 0;
  header.length = static_cast<std::uint32_t>(GetLe(bytes, at + 3, 4));
  header.crc = static_cast<std::uint32_t>(GetLe(bytes, at + 7, 4));
  header.total_length = GetLe(bytes, at + 11, 8);
  header.total_crc = static_cast<std::uint32_t>(GetLe(bytes, at + 19, 4));
  if (header.number < 1 || header.number > kMaxPieces || !IsPlainArchiveName(header.archive_name))
    return std::nullopt;
  return header;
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
