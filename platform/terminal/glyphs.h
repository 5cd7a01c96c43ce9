// SPDX-License-Identifier: MIT
// How a screen cell's CP437 code is shown on the terminal: its Unicode glyph in UTF-8, or an
// ASCII stand-in where the locale cannot show Unicode.
#pragma once

#include <array>
#include <string>

namespace platform::terminal {

using GlyphTable = std::array<std::string, 256>;

GlyphTable MakeGlyphTable(bool utf8);
// The ASCII character that stands in for a CP437 code.
char AsciiStandIn(unsigned char code);
// Whether a locale (LC_ALL, else LC_CTYPE, else LANG, as given) uses UTF-8.
bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace platform::terminal
