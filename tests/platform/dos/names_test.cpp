// SPDX-License-Identifier: MIT
#include "platform/dos/names.h"

#include <gtest/gtest.h>

#include "platform/dos/dos_path.h"

namespace platform::dos {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(WildcardMatch, FollowsDosFieldRules) {
  const MatchCase cases[] = {
      {"*.*", "NOEXT", true},
      {"*.*", "DATA1221.LZH", true},
      {"*.LZH", "DATA1221.LZH", true},
      {"*.lzh", "DATA1221.LZH", true},
      {"*.LZH", "DATA1221.L01", false},
      {"*.LZH", "NOEXT", false},
      {"?.LZH", "A.LZH", true},
      {"?.LZH", "AB.LZH", false},
      {"DATA????.LZH", "DATA1221.LZH", true},
      {"DATA????.LZH", "DATA12.LZH", true},
      {"DATA????.LZH", "DAT1221.LZH", false},
      {"*", "NOEXT", true},
      {"*", "A.TXT", false},
      {"*.L0?", "X.L01", true},
      {"IN.DAT", "in.dat", true},
      {"D*.*", "DATA.TXT", true},
      {"D*.*", "XDATA.TXT", false},
      {"A*B.TXT", "AXXX.TXT", true},  // a star fills the rest of its field
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST(ShortNames, TellsEightThreeFromLongNames) {
  EXPECT_TRUE(IsShortName("readme.txt"));
  EXPECT_TRUE(IsShortName("TMP$$$"));
  EXPECT_FALSE(IsShortName("My Documents"));
  EXPECT_FALSE(IsShortName("archive.tar.gz"));
  EXPECT_FALSE(IsShortName("toolongname.txt"));
  EXPECT_FALSE(IsShortName(".profile"));
  EXPECT_EQ(ShortenTyped("longname.text"), "LONGNAME.TEX");
  EXPECT_EQ(ShortenTyped("bad name.txt"), std::nullopt);
  EXPECT_TRUE(MatchesEverything("*.*"));
  EXPECT_TRUE(MatchesEverything("????????.???"));
  EXPECT_FALSE(MatchesEverything("*.LZH"));
}

TEST(Aliases, KeepSixCharactersAndANumber) {
  EXPECT_EQ(MakeAlias(AliasBase("My Documents"), 1), "MYDOCU~1");
  EXPECT_EQ(MakeAlias(AliasBase("long file name.text"), 2), "LONGFI~2.TEX");
  EXPECT_EQ(MakeAlias(AliasBase("archive.tar.gz"), 1), "ARCHIV~1.GZ");
  EXPECT_EQ(MakeAlias(AliasBase("a+b.txt"), 12), "A_B~12.TXT");
}

}  // namespace
}  // namespace platform::dos

namespace platform::dos {
namespace {

TEST(InFolder, ABackslashOnlyWhereTheFolderNeedsOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "X.TXT"},           {"C:", "C:X.TXT"},
      {"C:\\", "C:\\X.TXT"},   {"C:\\DATA", "C:\\DATA\\X.TXT"},
      {"DATA", "DATA\\X.TXT"}, {"C:DATA\\", "C:DATA\\X.TXT"},
  };
  for (const auto& [folder, joined] : cases) EXPECT_EQ(InFolder(folder, "X.TXT"), joined) << folder;
}

}  // namespace
}  // namespace platform::dos
