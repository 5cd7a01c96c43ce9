// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/lzh_header.h"

#include <algorithm>
#include <optional>

#include "platform/programs/common/crc.h"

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

// Calls visit(type, data) for each extended header of the chain from `at` on, whose sizes take
// `width` bytes (2, or 4 at level 3), until visit returns false or a size does not fit.
template <typename Visit>
void ForEachExtended(std::span<const std::uint8_t> raw, std::size_t at, int width, Visit visit) {
  for (int guard = 0; guard < 4096 && at + width <= raw.size(); ++guard) {
    const std::uint32_t size = width == 2 ? Le16(raw, at) : Le32(raw, at);
    if (size < static_cast<std::uint32_t>(width) + 1 || at + size > raw.size()) return;
    if (!visit(raw[at + width], raw.subspan(at + width + 1, size - width - 1))) return;
    at += size;
  }
}

// Where a header's chain of extended headers starts, and the width of its sizes: level 1 after
// the name, the data CRC and the OS id; nothing at level 0.
struct Chain {
  std::size_t at;
  int width;
};
std::optional<Chain> ExtendedChain(std::span<const std::uint8_t> raw) {
  switch (raw[20]) {
    case 1:
      return Chain{22 + std::min<std::size_t>(raw[21], raw.size() - 22) + 3, 2};
    case 2:
      return Chain{24, 2};
    case 3:
      return Chain{28, 4};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string StoredPath(std::span<const std::uint8_t> raw) {
  if (raw.size() < kFixedSize || raw[20] > 3) return "";
  std::string name;
  std::string folders;
  if (raw[20] <= 1) {
    const std::size_t length = std::min<std::size_t>(raw[21], raw.size() - 22);
    name = UpToNul(std::string(reinterpret_cast<const char*>(raw.data()) + 22, length));
  }
  if (const auto chain = ExtendedChain(raw)) {
    ForEachExtended(raw, chain->at, chain->width,
                    [&](std::uint8_t type, std::span<const std::uint8_t> data) {
                      const std::string text(data.begin(), data.end());
                      if (type == kNameHeader) name = UpToNul(text);
                      if (type == kDirectoryHeader) folders = UpToNul(text);
                      return true;
                    });
  }
  folders = Separated(folders);
  if (!folders.empty() && folders.back() != '/' && !name.empty()) folders += '/';
  return folders + Separated(name);
}

std::string WithoutHeaderCrc(std::string_view raw) {
  std::string out(raw);
  const auto bytes =
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
  if (raw.size() < kFixedSize) return out;
  if (const auto chain = ExtendedChain(bytes)) {
    ForEachExtended(bytes, chain->at, chain->width,
                    [&](std::uint8_t type, std::span<const std::uint8_t> data) {
                      if (type != kCrcHeader || data.size() < 2) return true;
                      const auto at = static_cast<std::size_t>(data.data() - bytes.data());
                      out[at] = out[at + 1] = '\0';
                      return false;
                    });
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
