// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/lzh_header.h"

#include <algorithm>
#include <optional>

#include "platform/programs/common/crc.h"

namespace platform::programs {

namespace {

void PutExtended(std::string& out, std::uint8_t type, const std::string& data) {
  PutLe(out, Field{out.size(), 2}, data.size() + 3);
  out.push_back(static_cast<char>(type));
  out += data;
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
void ForEachExtended(std::span<const std::uint8_t> raw, std::size_t at, std::size_t width,
                     Visit visit) {
  for (int guard = 0; guard < 4096 && at + width <= raw.size(); ++guard) {
    const auto size = static_cast<std::uint32_t>(GetLe(raw, Field{at, width}));
    if (size < width + 1 || at + size > raw.size()) return;
    if (!visit(raw[at + width], raw.subspan(at + width + 1, size - width - 1))) return;
    at += size;
  }
}

// Levels 0 and 1: where the name in the fixed part ends, within the bytes there are.
std::size_t NameEnd(std::span<const std::uint8_t> raw) {
  return lzh::kName + std::min<std::size_t>(GetLe(raw, lzh::kNameLength), raw.size() - lzh::kName);
}

// Where a header's chain of extended headers starts, and the width of its sizes: level 1 after
// the name, the data CRC and the OS id; nothing at level 0.
struct Chain {
  std::size_t at;
  std::size_t width;
};
std::optional<Chain> ExtendedChain(std::span<const std::uint8_t> raw) {
  switch (GetLe(raw, lzh::kLevel)) {
    case 1:
      return Chain{NameEnd(raw) + lzh::kLevel1ChainAfterName, 2};
    case 2:
      return Chain{lzh::kLevel2Chain, 2};
    case 3:
      return Chain{lzh::kLevel3Chain, 4};
    default:
      return std::nullopt;
  }
}

}  // namespace

namespace {

// The name and folders fields of a raw header of level 0 to 3, each up to its first NUL, as
// they stand; nothing when the bytes are too few.
struct PathFields {
  std::string name;
  std::string folders;
};
std::optional<PathFields> StoredFields(std::span<const std::uint8_t> raw) {
  if (raw.size() < lzh::kLeastSize || GetLe(raw, lzh::kLevel) > 3) return std::nullopt;
  PathFields fields;
  if (GetLe(raw, lzh::kLevel) <= 1) {
    const auto* at = reinterpret_cast<const char*>(raw.data());
    fields.name = UpToNul(std::string(at + lzh::kName, at + NameEnd(raw)));
  }
  if (const auto chain = ExtendedChain(raw)) {
    ForEachExtended(raw, chain->at, chain->width,
                    [&](std::uint8_t type, std::span<const std::uint8_t> data) {
                      const std::string text(data.begin(), data.end());
                      if (type == lzh::kNameHeader) fields.name = UpToNul(text);
                      if (type == lzh::kDirectoryHeader) fields.folders = UpToNul(text);
                      return true;
                    });
  }
  return fields;
}

}  // namespace

std::string StoredPath(std::span<const std::uint8_t> raw) {
  auto fields = StoredFields(raw);
  if (!fields) return "";
  std::string folders = Separated(fields->folders);
  if (!folders.empty() && folders.back() != '/' && !fields->name.empty()) folders += '/';
  return folders + Separated(fields->name);
}

std::string StoredLinkTarget(std::span<const std::uint8_t> raw) {
  auto fields = StoredFields(raw);
  if (!fields) return "";
  // The folders' field may hold the first part of the target.
  std::string& folders = fields->folders;
  if (!folders.empty() && folders.back() != '\xFF') folders += '\xFF';
  std::string whole = folders + fields->name;
  for (char& c : whole) c = c == '\xFF' ? '/' : c;
  const std::size_t cut = whole.find(lzh::kLinkSeparator);
  return cut == std::string::npos ? "" : whole.substr(cut + 1);
}

std::string WithoutHeaderCrc(std::string_view raw) {
  std::string out(raw);
  const auto bytes =
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
  if (raw.size() < lzh::kLeastSize) return out;
  if (const auto chain = ExtendedChain(bytes)) {
    ForEachExtended(bytes, chain->at, chain->width,
                    [&](std::uint8_t type, std::span<const std::uint8_t> data) {
                      if (type != lzh::kCrcHeader || data.size() < 2) return true;
                      const auto at = static_cast<std::size_t>(data.data() - bytes.data());
                      out[at] = out[at + 1] = '\0';
                      return false;
                    });
  }
  return out;
}

std::string EncodeLevel2(const MemberHeader& header) {
  std::string out(lzh::kLevel2Chain, '\0');
  out.replace(lzh::kMethod.at, lzh::kMethod.width, header.method);
  PutLe(out, lzh::kPackedSize, header.packed_size);
  PutLe(out, lzh::kOriginalSize, header.original_size);
  // A time before 1970 or after 2106 is the nearest the field holds, never one wrapped round.
  PutLe(
      out, lzh::kTime,
      static_cast<std::uint32_t>(std::clamp<std::int64_t>(header.unix_time, 0, lzh::kLatestTime)));
  PutLe(out, lzh::kAttribute, 0x20);
  PutLe(out, lzh::kLevel, 2);
  PutLe(out, lzh::kDataCrc, header.crc);
  PutLe(out, lzh::kOsId, static_cast<std::uint8_t>(kOsId));
  PutExtended(out, lzh::kCrcHeader, std::string(lzh::kOwnHeaderCrc.width, '\0'));
  const bool link = header.link_target.has_value();
  const bool directory = header.method == lzh::kDirectory && !link;
  std::string name = directory || header.path.empty() ? std::string() : header.path.back();
  std::string folders;
  const std::size_t folder_count = header.path.size() - (directory ? 0 : 1);
  for (std::size_t i = 0; i < folder_count; ++i) folders += header.path[i] + '\xFF';
  if (link) {
    // "PATH|TARGET" cut at its last '/', as the Unix tools store it: what comes before goes
    // into the folders' field, the target's folders too.
    std::string whole = folders + name + lzh::kLinkSeparator + *header.link_target;
    for (char& c : whole) c = c == '/' ? '\xFF' : c;
    const std::size_t cut = whole.rfind('\xFF') + 1;  // 0 when there is none
    folders = whole.substr(0, cut);
    name = whole.substr(cut);
  }
  PutExtended(out, lzh::kNameHeader, name);
  if (!folders.empty()) PutExtended(out, lzh::kDirectoryHeader, folders);
  if (header.mode != 0 || link) {
    const std::uint32_t type = link        ? lzh::kLinkType
                               : directory ? lzh::kFolderType
                                           : lzh::kRegularFileType;
    std::string mode(2, '\0');
    PutLe(mode, Field{0, 2}, type | (header.mode & 07777));
    PutExtended(out, lzh::kUnixModeHeader, mode);
  }
  PutLe(out, Field{out.size(), 2}, 0);  // the chain's end
  // A header whose size has a zero low byte would read as the end of the archive.
  if ((out.size() & 0xFF) == 0) out.push_back('\0');
  PutLe(out, lzh::kSize, out.size());
  PutLe(out, lzh::kOwnHeaderCrc, Crc16(0, Bytes(out.data(), out.size())));
  return out;
}

std::size_t Level2Size(const MemberHeader& header) { return EncodeLevel2(header).size(); }

}  // namespace platform::programs
