// SPDX-License-Identifier: MIT
#include "platform/core/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, UpperCaseTouchesOnlyAsciiLetters) {
  EXPECT_EQ(platform::UpperCase("c:\\Data\\readme.txt"), "C:\\DATA\\README.TXT");
  EXPECT_EQ(platform::UpperCase("\x84\x94{z}@`"), "\x84\x94{Z}@`") << "code page 437 letters stay";
  EXPECT_EQ(platform::UpperChar('a'), 'A');
  EXPECT_EQ(platform::UpperChar('\xE1'), '\xE1');
}

TEST(Text, TrimTakesOnlyTheGivenBlanks) {
  EXPECT_EQ(platform::Trim(" \t a b \t "), "a b");
  EXPECT_EQ(platform::Trim("\t a \t", " "), "\t a \t");
  EXPECT_EQ(platform::TrimLeft("  a  "), "a  ");
  EXPECT_EQ(platform::TrimRight("  a  "), "  a");
  EXPECT_EQ(platform::Trim("   "), "");
  EXPECT_EQ(platform::Trim(""), "");
}

TEST(Text, SplitPathKeepsTheSeparatorWithTheFolder) {
  struct Case {
    std::string_view path, separators, folder, name;
  };
  for (const Case& c : {
           Case{"c:\\data\\*.*", platform::kDosSeparators, "c:\\data\\", "*.*"},
           Case{"a:x.lzh", platform::kDosSeparators, "a:", "x.lzh"},
           Case{"x.lzh", platform::kDosSeparators, "", "x.lzh"},
           Case{"c:\\data\\", platform::kDosSeparators, "c:\\data\\", ""},
           Case{"c:/bin/lha.exe", platform::kDosSeparators, "c:", "/bin/lha.exe"},
           Case{"c:/bin/lha.exe", platform::kDosOrSlashSeparators, "c:/bin/", "lha.exe"},
       }) {
    const platform::PathParts parts = platform::SplitPath(c.path, c.separators);
    EXPECT_EQ(parts.folder, c.folder) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
  }
}

}  // namespace
