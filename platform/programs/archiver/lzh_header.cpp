#include "platform/programs/archiver/lzh_header.h"

#include "platform/programs/archiver/crc.h"

namespace platform::programs {

namespace {

constexpr std::size_t kFixedSize = 24;
constexpr std::uint8_t kCrcHeader = 0x00;
constexpr std::uint8_t kNameHeader = 0x01;
constexpr std::uint8_t kDirectoryHeader = 0x02;
constexpr std::size_t kCrcOffset = 27;  // the header CRC's bytes, inside the first extended header

void PutLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void PutExtended(std::string& out, std::uint8_t type, const std::string& data) {
  PutLe(out, data.size() + 3, 2);
  out.push_back(static_cast<char>(type));
  out += data;
}

std::uint16_t Le16(std::span<const std::uint8_t> raw, std::size_t at) {
  return static_cast<std::uint16_t>(raw[at] | (raw[at + 1] << 8));
}

}  // namespace

std::string EncodeLevel2(const MemberHeader& header) {
  std::string out;
  PutLe(out, 0, 2);  // total size, filled in below
  out += header.method;
  PutLe(out, header.packed_size, 4);
  PutLe(out, header.original_size, 4);
  PutLe(out, static_cast<std::uint32_t>(header.unix_time), 4);
  out.push_back(0x20);
  out.push_back(2);
  PutLe(out, header.crc, 2);
  out.push_back(kOsId);
  PutExtended(out, kCrcHeader, std::string(2, '\0'));
  const bool directory = header.method == "-lhd-";
  std::string name = directory || header.path.empty() ? std::string() : header.path.back();
  PutExtended(out, kNameHeader, name);
  std::string folders;
  const std::size_t folder_count = header.path.size() - (directory ? 0 : 1);
  for (std::size_t i = 0; i < folder_count; ++i) folders += header.path[i] + '\xFF';
  if (!folders.empty()) PutExtended(out, kDirectoryHeader, folders);
  PutLe(out, 0, 2);
  // A header whose size has a zero low byte would read as the end of the archive.
  if ((out.size() & 0xFF) == 0) out.push_back('\0');
  out[0] = static_cast<char>(out.size());
  out[1] = static_cast<char>(out.size() >> 8);
  const std::uint16_t crc = Crc16(0, Bytes(out.data(), out.size()));
  out[kCrcOffset] = static_cast<char>(crc);
  out[kCrcOffset + 1] = static_cast<char>(crc >> 8);
  return out;
}

std::size_t Level2Size(const MemberHeader& header) { return EncodeLevel2(header).size(); }

std::optional<std::uint16_t> StoredCrc(std::span<const std::uint8_t> raw) {
  if (raw.size() < kFixedSize) return std::nullopt;
  switch (raw[20]) {
    case 0:
    case 1: {
      const std::size_t at = 22 + raw[21];
      if (raw.size() < at + 2) return std::nullopt;
      return Le16(raw, at);
    }
    case 2:
    case 3:
      return Le16(raw, 21);
    default:
      return std::nullopt;
  }
}

}  // namespace platform::programs
