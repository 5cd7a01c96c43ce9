// SPDX-License-Identifier: MIT
#include "platform/terminal/glyphs.h"

#include <gtest/gtest.h>

namespace {

using platform::terminal::AsciiStandIn;
using platform::terminal::LocaleIsUtf8;
using platform::terminal::MakeGlyphTable;

TEST(Glyphs, UnicodeGlyphsAndAsciiStandIns) {
  struct Case {
    unsigned char code;
    const char* unicode;
    char ascii;
  };
  const Case cases[] = {
      {'A', "A", 'A'},  {0xC4, "─", '-'}, {0xCD, "═", '='}, {0xB3, "│", '|'}, {0xBA, "║", '|'},
      {0xDA, "┌", '+'}, {0xBC, "╝", '+'}, {0xB0, "░", ':'}, {0xB2, "▓", '#'}, {0xDB, "█", '#'},
      {0xFA, "·", '.'}, {0x82, "é", 'e'}, {0x00, " ", ' '}, {0xFF, " ", ' '},
  };
  const auto unicode = MakeGlyphTable(true);
  const auto ascii = MakeGlyphTable(false);
  for (const Case& c : cases) {
    EXPECT_EQ(unicode[c.code], c.unicode) << int(c.code);
    EXPECT_EQ(ascii[c.code], std::string(1, c.ascii)) << int(c.code);
  }
  for (int code = 0; code < 256; ++code) {
    const char stand_in = AsciiStandIn(static_cast<unsigned char>(code));
    EXPECT_TRUE(stand_in >= ' ' && stand_in <= '~') << code;
  }
}

TEST(Glyphs, LocaleDecidesUtf8) {
  EXPECT_TRUE(LocaleIsUtf8(nullptr, nullptr, "en_US.UTF-8"));
  EXPECT_TRUE(LocaleIsUtf8("", "C.utf8", "C"));
  EXPECT_FALSE(LocaleIsUtf8("C", "en_US.UTF-8", "en_US.UTF-8"));  // LC_ALL wins
  EXPECT_FALSE(LocaleIsUtf8(nullptr, nullptr, "de_DE.ISO-8859-1"));
  EXPECT_FALSE(LocaleIsUtf8(nullptr, nullptr, nullptr));
}

}  // namespace
