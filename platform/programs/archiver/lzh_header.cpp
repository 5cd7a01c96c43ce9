#include "platform/programs/archiver/lzh_header.h"

#include <algorithm>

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

std::uint32_t Le32(std::span<const std::uint8_t> raw, std::size_t at) {
  return raw[at] | (raw[at + 1] << 8) | (raw[at + 2] << 16) | (std::uint32_t{raw[at + 3]} << 24);
}

// A name or folder field ends at its first NUL, as readers take it: the Amiga tools store a
// file's comment after a NUL in the name field of levels 0 and 1.
std::string UpToNul(std::string text) {
  text.resize(std::min(text.find('\0'), text.size()));
  return text;
}

std::string Separated(std::string text) {
  for (char& c : text) {
    if (c == '\\' || c == '\xFF') c = '/';
  }
  return text;
}

// The name and folder extended headers from `at` on; sizes of `width` bytes (2, or 4 at level 3).
void ReadExtended(std::span<const std::uint8_t> raw, std::size_t at, int width, std::string& name,
                  std::string& folders) {
  for (int guard = 0; guard < 4096 && at + width <= raw.size(); ++guard) {
    const std::uint32_t size = width == 2 ? Le16(raw, at) : Le32(raw, at);
    if (size < static_cast<std::uint32_t>(width) + 1 || at + size > raw.size()) return;
    const std::string data(reinterpret_cast<const char*>(raw.data()) + at + width + 1,
                           size - width - 1);
    if (raw[at + width] == kNameHeader) name = UpToNul(data);
    if (raw[at + width] == kDirectoryHeader) folders = UpToNul(data);
    at += size;
  }
}

}  // namespace

std::string StoredPath(std::span<const std::uint8_t> raw) {
  if (raw.size() < kFixedSize) return "";
  std::string name;
  std::string folders;
  switch (raw[20]) {
    case 0:
    case 1: {
      const std::size_t length = std::min<std::size_t>(raw[21], raw.size() - 22);
      name = UpToNul(std::string(reinterpret_cast<const char*>(raw.data()) + 22, length));
      if (raw[20] == 1) ReadExtended(raw, 22 + length + 3, 2, name, folders);
      break;
    }
    case 2:
      ReadExtended(raw, 24, 2, name, folders);
      break;
    case 3:
      ReadExtended(raw, 28, 4, name, folders);
      break;
    default:
      return "";
  }
  folders = Separated(folders);
  if (!folders.empty() && folders.back() != '/' && !name.empty()) folders += '/';
  return folders + Separated(name);
}

std::string WithoutHeaderCrc(std::string_view raw) {
  std::string out(raw);
  if (out.size() < kFixedSize || raw[20] < 1 || raw[20] > 3) return out;
  const auto bytes =
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
  const int width = raw[20] == 3 ? 4 : 2;
  // The first extended header: after the name, the data CRC and the OS id at level 1.
  const std::size_t firsts[] = {0, std::size_t{22} + bytes[21] + 3, 24, 28};
  std::size_t at = firsts[bytes[20]];
  for (int guard = 0; guard < 4096 && at + width <= raw.size(); ++guard) {
    const std::uint32_t size = width == 2 ? Le16(bytes, at) : Le32(bytes, at);
    if (size < static_cast<std::uint32_t>(width) + 1 || at + size > raw.size()) break;
    if (bytes[at + width] == kCrcHeader && size >= static_cast<std::uint32_t>(width) + 3) {
      out[at + width + 1] = out[at + width + 2] = '\0';
      break;
    }
    at += size;
  }
  return out;
}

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

}  // namespace platform::programs
