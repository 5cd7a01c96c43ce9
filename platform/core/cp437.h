// SPDX-License-Identifier: MIT
// Code page 437: the PC's character set, as Unicode for the terminal, snapshots and host names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::cp437 {

// The glyph a screen cell of this code shows (codes 0 to 31 and 127 as their PC graphics,
// 0 and 255 as a blank).
char32_t Glyph(unsigned char code);
// Text: codes 32 to 126 as ASCII, 128 to 255 as their Unicode characters.
char32_t TextChar(unsigned char code);
std::string Utf8(char32_t c);
// Whether every byte is below 128, where CP437 and UTF-8 are the same.
bool IsAscii(std::string_view text);
// CP437 text to UTF-8 (as text, not as screen glyphs).
std::string ToUtf8(std::string_view text);
// Codes 0 to 31 and 127, which a terminal would take as controls.
bool IsControl(unsigned char code);
// Host text (UTF-8) for a pipe or a terminal: each control code as its glyph, so that no name
// or label can carry an escape sequence or a line break to the terminal.
std::string ControlsAsGlyphs(std::string_view utf8);
// The characters of UTF-8 text; nothing when it is not UTF-8.
std::optional<std::u32string> DecodeUtf8(std::string_view text);
// UTF-8 to CP437; nothing when a character has no CP437 code.
std::optional<std::string> FromUtf8(std::string_view text);
// The CP437 code of a Unicode character, if it has one (the inverse of TextChar).
std::optional<unsigned char> FromUnicode(char32_t c);

}  // namespace platform::cp437
