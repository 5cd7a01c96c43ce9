// SPDX-License-Identifier: MIT
#include "platform/terminal/glyphs.h"

#include <cctype>
#include <string_view>

#include "platform/core/cp437.h"

namespace platform::terminal {
namespace {

// Stand-ins for the PC graphics below 32, the letters and signs from 128 on, and the
// Greek and mathematical signs from 224 on; the box and block codes between are drawn apart.
constexpr std::string_view kLowStandIns = " oo****o*o*!!!!*><|!PS-|^v><L-^v";
constexpr std::string_view kLetterStandIns =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--?"
    "?!<>";
constexpr std::string_view kSignStandIns = "aBGpSsutFTOd8fen=+><()/~o..vn2# ";

}  // namespace

char AsciiStandIn(unsigned char code) {
  if (code < 32) return kLowStandIns[code];
  if (code < 127) return static_cast<char>(code);
  if (code == 127) return '^';
  if (code < 176) return kLetterStandIns[code - 128];
  if (code < 179) return ":%#"[code - 176];
  if (code == 179 || code == 186) return '|';
  if (code == 196) return '-';
  if (code == 205) return '=';
  if (code < 219) return '+';
  if (code < 224) return '#';
  return kSignStandIns[code - 224];
}

GlyphTable MakeGlyphTable(bool utf8) {
  GlyphTable table;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<unsigned char>(code);
    table[code] = utf8 ? cp437::Utf8(cp437::Glyph(c)) : std::string(1, AsciiStandIn(c));
  }
  return table;
}

bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* locale = nullptr;
  for (const char* candidate : {lc_all, lc_ctype, lang}) {
    if (candidate && *candidate) {
      locale = candidate;
      break;
    }
  }
  if (!locale) return false;
  std::string lower;
  for (const char* p = locale; *p; ++p)
    if (*p != '-') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return lower.find("utf8") != std::string::npos;
}

}  // namespace platform::terminal
