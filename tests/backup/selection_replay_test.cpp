// SPDX-License-Identifier: MIT
// The Backup menu and the selection list of archives, through quelm-replay.
#include "tests/backup/backup_fixture.h"

namespace backuptest {
namespace {

using std::string;
using std::vector;

// Twenty archives AR01 ... AR20, each of the one tree.
string TwentyArchives() {
  string file = "a:,ASK\r\n";
  for (int k = 1; k <= 20; ++k) {
    file += "c:\\docs\\*.txt,AR" + string(k < 10 ? "0" : "") + std::to_string(k) + "\r\n";
  }
  return file;
}

class Selection : public BackupReplay {
 protected:
  Selection() { WriteOnC("docs/letter.txt", "Dear reader\r\n"); }
};

TEST_F(Selection, TwentyArchivesScrollAndKeepTheirMarksOutOfView) {
  WriteControlFile(TwentyArchives());
  string keys = "Enter Down Enter {snap list} Space ";
  for (int k = 2; k < 20; ++k) keys += "Down ";
  keys += "{snap bottom} Space {snap last} Enter " + kMondayKept + "Enter Esc";
  ASSERT_EQ(Run(keys), 0) << errors.str();
  EXPECT_EQ(Cells("list.txt", 11, 22, 36), U"Use up/down arrows to move light bar");
  EXPECT_EQ(Cells("list.txt", 8, 61, 5), U" AR01");
  EXPECT_EQ(Attr("list.attr", 8, 62), 0x70);  // the bar: black on white
  EXPECT_EQ(Cells("list.txt", 22, 61, 5), U" AR15");
  EXPECT_EQ(Attr("list.attr", 22, 62), 0x0F);
  EXPECT_EQ(Cells("list.txt", 7, 60, 7), U"┌─────┐");
  // Entry 20 on the bottom row; entry 1, marked, scrolled out of view.
  EXPECT_EQ(Cells("bottom.txt", 8, 62, 4), U"AR06");
  EXPECT_EQ(Cells("bottom.txt", 22, 61, 5), U" AR20");
  EXPECT_EQ(Count("tone 137 2"), 1);
  EXPECT_EQ(Cells("last.txt", 22, 50, 9), U"Last File");
  EXPECT_EQ(Attr("last.attr", 22, 50), 0x1F);
  EXPECT_EQ(Cells("last.txt", 22, 61, 5), U">AR20");
  EXPECT_EQ(Archivers(), (vector<string>{"lha a /x AR011221 c:\\docs\\*.txt",
                                         "lha a /x AR201221 c:\\docs\\*.txt"}));
  EXPECT_EQ(Files("MONDAY"), (vector<string>{"AR011221.LZH", "AR201221.LZH", "QUELMARC.DAT"}));
}

TEST_F(Selection, NothingMarkedGivesTheBackupUp) {
  WriteControlFile(TwentyArchives());
  ASSERT_EQ(Run("Enter Down Enter Space Up Space Esc {snap main} Esc"), 0) << errors.str();
  EXPECT_TRUE(Archivers().empty());
  EXPECT_EQ(Cells("main.txt", 11, 32, 17), U"   Backup Files  ");
  EXPECT_FALSE(Shows("main", "Aborted backup"));
}

TEST_F(Selection, EscInTheListBacksUpWhatIsMarked) {
  WriteControlFile(TwentyArchives());
  ASSERT_EQ(Run("Enter Down Enter Down Space Down Down Space Esc " + kMondayKept + "Enter Esc"), 0)
      << errors.str();
  EXPECT_EQ(Archivers(), (vector<string>{"lha a /x AR021221 c:\\docs\\*.txt",
                                         "lha a /x AR051221 c:\\docs\\*.txt"}));
}

TEST_F(Selection, MenuDrawsOnPageOneAndAnswersItsKeys) {
  WriteControlFile(TwentyArchives());
  ASSERT_EQ(Run("Enter {snap menu} x F1 {snap help} Space {snap back} Down Down Down Enter "
                "{snap main} Esc"),
            0)
      << errors.str();
  EXPECT_EQ(Cells("menu.txt", 11, 30, 24), U"  Backup all archives   ");
  EXPECT_EQ(Cells("menu.txt", 12, 30, 24), U"Backup selected archives");
  EXPECT_EQ(Cells("menu.txt", 13, 30, 24), U"    Backup Directory    ");
  EXPECT_EQ(Cells("menu.txt", 14, 30, 24), U"         Quit           ");
  EXPECT_EQ(Attr("menu.attr", 11, 30), 0x70);
  EXPECT_EQ(Attr("menu.attr", 12, 30), 0x30);
  EXPECT_NE(Slurp(out() / "menu.json").find("\"active\":1,\"visible\":1"), string::npos);
  EXPECT_EQ(EventsBetween("key x", "key F1"), (vector<string>{"key x", "tone 60 2"}));
  EXPECT_TRUE(Shows("help", "Backup Directories - backup a directory on-the-fly"));
  EXPECT_EQ(Screen("back.txt"), Screen("menu.txt"));
  EXPECT_NE(Slurp(out() / "back.json").find("\"active\":1,\"visible\":1"), string::npos);
  // Quit: back to the main menu on page 0, nothing built.
  EXPECT_EQ(Cells("main.txt", 11, 32, 17), U"   Backup Files  ");
  EXPECT_TRUE(Archivers().empty());
}

TEST_F(Selection, ModeOtherThanAskBacksUpEverythingWithoutAMenu) {
  for (const string mode : {"ask", "1.44", ""}) {
    WriteControlFile("a:," + mode + "\r\nc:\\docs\\*.txt,DOCS\r\n");
    ASSERT_EQ(Run("Enter {snap after} Esc Enter Esc Esc"), 0) << mode << errors.str();
    EXPECT_EQ(Shows("after", "Backup all archives"), mode == "ask") << mode;
    EXPECT_EQ(Archivers().size(), mode == "ask" ? 0u : 1u) << mode;
  }
}

TEST_F(Selection, AnEmptyTableSaysSoForAllAndForSelected) {
  for (const string item : {"", "Down "}) {
    WriteControlFile("a:,ASK\r\n");
    ASSERT_EQ(Run("Enter " + item + "Enter {snap notice} Space {snap main} Esc"), 0)
        << errors.str();
    EXPECT_EQ(Cells("notice.txt", 11, 30, 19), U"No Archives defined") << item;
    EXPECT_EQ(Cells("notice.txt", 12, 19, 42), U"Go to Options, Edit Archives, Add Archives");
    EXPECT_EQ(Cells("notice.txt", 14, 27, 25), U"Press any key to continue");
    EXPECT_EQ(Count("tone 60 4"), 1);
    EXPECT_EQ(Cells("main.txt", 11, 32, 17), U"   Backup Files  ") << item;
    EXPECT_TRUE(Archivers().empty());
  }
}

}  // namespace
}  // namespace backuptest
