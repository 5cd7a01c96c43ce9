// SPDX-License-Identifier: MIT
// 8.3 names as a directory entry holds them: eleven bytes, name and extension padded with
// blanks, a first byte of 0xE5 stored as 0x05 (0xE5 marks a free entry).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::fat {

using ShortName = std::array<std::uint8_t, 11>;

// "FILE.TXT" -> "FILE    TXT"; nothing for a name that is no 8.3 name ("." and ".." are).
std::optional<ShortName> PackName(std::string_view name);
std::string UnpackName(const ShortName& packed);
// A volume label: up to 11 characters, blanks allowed inside, no dot.
std::optional<ShortName> PackLabel(std::string_view label);
std::string UnpackLabel(const ShortName& packed);
// The checksum a long-name entry carries of the 8.3 name it belongs to.
std::uint8_t LongNameChecksum(const ShortName& packed);

}  // namespace platform::fat
