// SPDX-License-Identifier: MIT
// "Backup Directory": the dialog's questions, refusals and ways out, through quelm-replay.
#include "tests/backup/backup_fixture.h"

namespace backuptest {
namespace {

using std::string;
using std::vector;

const string kOneArchive = "a:,ASK\r\nc:\\docs\\*.txt,DOCS\r\n";
// From the main menu to the dialog's drive question.
const string kToDialog = "Enter Down Down Enter ";

class DirectoryBackup : public BackupReplay {
 protected:
  DirectoryBackup() {
    environment["QUELM_DRIVE_D"] = (home / "D").string();
    fs::create_directories(home / "D" / "data");
    std::ofstream(home / "D" / "data" / "work.txt") << "work\r\n";
    std::ofstream(home / "D" / "data" / "plan.doc") << "plan\r\n";
    WriteOnC("docs/letter.txt", "Dear reader\r\n");
    WriteControlFile(kOneArchive);
  }
};

TEST_F(DirectoryBackup, BuildsOneArchiveFromTheSpecAskedFor) {
  ASSERT_EQ(Run(kToDialog +
                "{snap drive} d {snap directory} \"data\" Enter {snap all} Enter "
                "{snap confirm} Enter {snap name} \"WORK\" Enter " +
                kMondayKept + "Enter Esc"),
            0)
      << errors.str();
  EXPECT_EQ(Cells("drive.txt", 10, 25, 29), U"Enter disk drive of directory");
  EXPECT_EQ(Cells("drive.txt", 12, 37, 6), U"Drive ");
  EXPECT_EQ(Cells("drive.txt", 12, 43, 1), U"_");
  EXPECT_EQ(Attr("drive.attr", 12, 43), 0xB0);
  EXPECT_EQ(Cells("drive.txt", 11, 30, 24), std::u32string(24, U' ')) << "the menu is blanked";
  EXPECT_EQ(Cells("directory.txt", 10, 27, 25), U"Enter directory to backup");
  EXPECT_EQ(Cells("all.txt", 10, 28, 23), U"Backup all files? [Y]/N");
  EXPECT_EQ(Cells("all.txt", 10, 52, 1), U"_");
  EXPECT_EQ(Cells("confirm.txt", 10, 26, 18), U"Backup d:\\data\\*.*");
  EXPECT_EQ(Cells("confirm.txt", 12, 36, 7), U"[Y]/N _");
  EXPECT_EQ(Cells("name.txt", 10, 26, 28), U"Enter 4 char name for backup");
  const vector<string> commands = Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "d:"), commands.end());
  EXPECT_EQ(Archivers(), vector<string>{"lha a /x WORK1221 d:\\data\\*.*"});
  EXPECT_EQ(Files("MONDAY"), (vector<string>{"QUELMARC.DAT", "WORK1221.LZH"}));
  EXPECT_EQ(ReadBack("lhasa x", "MONDAY", "WORK1221.LZH").size(), 2u);
  // The archive table is not touched: the next backup of all archives covers it alone.
  EXPECT_EQ(Slurp(home / "C" / "quelmarc.dat"), kOneArchive);
}

TEST_F(DirectoryBackup, RefusesWrongDrivesAndMissingDirectoriesAndTakesAPattern) {
  ASSERT_EQ(
      Run(kToDialog +
          "a {snap a} B q {snap q} D \"\\\\nothing\" Enter {snap missing} "
          "\"\\\\data\\\\\" Enter n {snap pattern} \"*.txt\" Enter {snap confirm} y \"WK\" Enter " +
          kMondayKept + "Enter Esc"),
      0)
      << errors.str();
  EXPECT_EQ(Cells("a.txt", 14, 30, 19), U"Drive must be C - Z");
  EXPECT_EQ(Cells("q.txt", 14, 30, 25), U"   No such drive         ");
  EXPECT_EQ(Cells("missing.txt", 13, 28, 24), U"Directory does not exist");
  EXPECT_EQ(Count("beep"), 4);
  EXPECT_EQ(Cells("pattern.txt", 10, 26, 27), U"Enter wildcard or file name");
  // The closing backslash as typed, then the pattern's own.
  EXPECT_EQ(Cells("confirm.txt", 10, 26, 21), U"Backup D:\\data\\\\*.txt");
  EXPECT_EQ(Archivers(), vector<string>{"lha a /x WK1221 D:\\data\\\\*.txt"});
  EXPECT_EQ(Files("MONDAY"), (vector<string>{"QUELMARC.DAT", "WK1221.LZH"}));
}

TEST_F(DirectoryBackup, NoAtTheConfirmationAsksForTheDriveAgain) {
  ASSERT_EQ(Run(kToDialog + "d \"data\" Enter Enter n {snap again} Esc {snap menu} Esc Esc"), 0)
      << errors.str();
  EXPECT_EQ(Cells("again.txt", 10, 25, 29), U"Enter disk drive of directory");
  EXPECT_EQ(Cells("menu.txt", 11, 30, 24), U"  Backup all archives   ");
  EXPECT_TRUE(Archivers().empty());
}

TEST_F(DirectoryBackup, EveryWayOutLeadsBackToTheBackupMenu) {
  for (const string way : {"Esc", "Enter", "d Enter", "d Esc", "d \"data\" Enter n Enter",
                           "d \"data\" Enter Enter Enter Enter"}) {
    ASSERT_EQ(Run(kToDialog + way + " {snap menu} Esc Esc"), 0) << way << errors.str();
    EXPECT_EQ(Cells("menu.txt", 11, 30, 24), U"  Backup all archives   ") << way;
    EXPECT_EQ(Attr("menu.attr", 11, 30), 0x70) << way;
    EXPECT_EQ(Count("tone 261 1"), 2) << way << ": the menu drawn anew";
    EXPECT_TRUE(Archivers().empty()) << way;
  }
}

}  // namespace
}  // namespace backuptest
