// SPDX-License-Identifier: MIT
// The restore run end to end: diskettes made with the machine's own tools, the program driven
// through the replay tool, and checks on the screens, the command lines and the files.
#include <gtest/gtest.h>

#include "tests/restore/restore_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::diskette::DisketteType;
using restoretest::kToRestore;

const std::string kTwoDrives = "a:,ASK\r\nC:\\DATA\\*.*,DATA\r\nD:\\MAIL\\*.*,MAIL\r\n";

class RestoreReplay : public restoretest::RestoreTest {
 protected:
  RestoreReplay() { WriteControlFile(kTwoDrives); }

  void MakeTrees() {
    Write(C("DATA/A.TXT"), "first file\r\n", 1766000000);
    Write(C("DATA/SUB/B.TXT"), std::string(5000, 'b'), 1766100000);
    Write(C("DATA/EMPTY.TXT"), "", 1766200000);
    Write(D("MAIL/INBOX.TXT"), "mail\r\n", 1766300000);
  }
  void ExpectTreesBack() {
    EXPECT_EQ(Slurp(C("DATA/A.TXT")), "first file\r\n");
    EXPECT_EQ(UnixTime(C("DATA/A.TXT")), 1766000000);
    EXPECT_EQ(Slurp(C("DATA/SUB/B.TXT")), std::string(5000, 'b'));
    EXPECT_EQ(UnixTime(C("DATA/SUB/B.TXT")), 1766100000);
    EXPECT_TRUE(fs::exists(C("DATA/EMPTY.TXT")));
    EXPECT_EQ(fs::file_size(C("DATA/EMPTY.TXT")), 0u);
  }
};

TEST_F(RestoreReplay, WholeArchivesGoBackToTheDriveOfTheirBackupName) {
  // The diskette lists DATA1221 first, MAIL1221 second: the other way round from the table. (An
  // image lists its files in the order they were made, a folder by name.)
  WriteControlFile("a:,ASK\r\nD:\\MAIL\\*.*,mail\r\nC:\\DATA\\*.*,DATA\r\n");
  MakeTrees();
  WholeArchiveOn("MONDAY", "DATA1221", "c:\\data\\*.*");
  WholeArchiveOn("MONDAY", "MAIL1221", "d:\\mail\\*.*");
  fs::remove_all(C("DATA"));
  fs::remove_all(D("MAIL"));
  ASSERT_EQ(Replay(std::string(kToRestore) + "{snap pick} Enter Enter Enter {snap done} Enter " +
                   kToRestore + "Down Enter Enter Enter Enter Esc"),
            0)
      << errors.str();
  EXPECT_NE(RowText("pick", 8).find("DATA1221"), std::string::npos) << RowText("pick", 8);
  EXPECT_NE(RowText("pick", 9).find("MAIL1221"), std::string::npos) << RowText("pick", 9);
  EXPECT_TRUE(Shows("done", "Restore complete, press any key"));
  EXPECT_EQ(CommandsFrom("dir a: > dir.lst"),
            (std::vector<std::string>{"dir a: > dir.lst", "C:", "cd\\", "lha e /x a:DATA1221",
                                      "a:", "c:", "dir a: > dir.lst", "D:", "cd\\",
                                      "lha e /x a:MAIL1221"}));
  ExpectTreesBack();
  EXPECT_EQ(Slurp(D("MAIL/INBOX.TXT")), "mail\r\n");
  EXPECT_EQ(UnixTime(D("MAIL/INBOX.TXT")), 1766300000);
  EXPECT_FALSE(Holds(C(), "tmp$$$"));
  EXPECT_FALSE(Holds(C(), "dir.lst"));
}

TEST_F(RestoreReplay, OnANewMachineTheDiskettesCopyOfTheControlFileGivesTheDrive) {
  MakeTrees();
  WholeArchiveOn("MONDAY", "MAIL1221", "d:\\mail\\*.*");
  WriteControlFile("a:,ASK\r\n");  // the new machine's: it knows no backup
  fs::remove_all(D("MAIL"));
  ASSERT_EQ(Replay(std::string(kToRestore) + "Enter Enter Enter {snap done} Enter Esc"), 0)
      << errors.str();
  EXPECT_TRUE(Shows("done", "Restore complete, press any key"));
  EXPECT_EQ(Slurp(D("MAIL/INBOX.TXT")), "mail\r\n");
  EXPECT_FALSE(Holds(C(), "MAIL"));
}

TEST_F(RestoreReplay, CutArchiveIsJoinedInTheWorkDirectoryAndExtractedAtTheRoot) {
  MakeTrees();
  Write(C("DATA/BIG.BIN"), Noise(500000));
  NewDiskette("S1", DisketteType::k360K);
  NewDiskette("S2", DisketteType::k360K);
  SlicedArchiveOn({"S1", "S2"}, "DATA1221", "c:\\data\\*.*");
  const std::string big = Slurp(C("DATA/BIG.BIN"));
  fs::remove_all(C("DATA"));
  ASSERT_EQ(Replay("{insert A S1} " + std::string(kToRestore) +
                   "{snap pick} Enter Enter Enter {insert A S2} x {snap done} Enter Esc"),
            0)
      << errors.str();
  EXPECT_NE(RowText("pick", 8).find("DATA1221"), std::string::npos) << RowText("pick", 8);
  EXPECT_EQ(
      CommandsFrom("C:"),
      (std::vector<std::string>{"C:", "cd\\", "md\\tmp$$$", "cd\\tmp$$$", "a:splice a: DATA1221",
                                "cd\\", "lha e /x \\tmp$$$\\DATA1221", "cd\\tmp$$$",
                                "if exist *.lzh del *.lzh", "cd\\", "rd\\tmp$$$"}));
  EXPECT_TRUE(Shows("done", "Restore complete, press any key"));
  EXPECT_TRUE(Slurp(C("DATA/BIG.BIN")) == big) << "BIG.BIN restored with its bytes";
  EXPECT_EQ(Slurp(C("DATA/A.TXT")), "first file\r\n");
  EXPECT_FALSE(Holds(C(), "tmp$$$"));
}

// Two cut archives begin on the same diskette: the one chosen, listed second, is joined, not
// the first listed.
TEST_F(RestoreReplay, TheChosenCutArchiveIsJoinedAmongTwo) {
  WriteControlFile("a:,ASK\r\nC:\\DATA\\*.*,DATA\r\nC:\\MAIL\\*.*,MAIL\r\n");
  MakeTrees();
  Write(C("MAIL/BIG.BIN"), Noise(500000));
  NewDiskette("S1", DisketteType::k360K);
  NewDiskette("S2", DisketteType::k360K);
  SlicedArchiveOn({"S1"}, "DATA1221", "c:\\data\\*.*");
  SlicedArchiveOn({"S1", "S2"}, "MAIL1221", "c:\\mail\\*.*");
  const std::string big = Slurp(C("MAIL/BIG.BIN"));
  fs::remove_all(C("DATA"));
  fs::remove_all(C("MAIL"));
  ASSERT_EQ(Replay("{insert A S1} " + std::string(kToRestore) +
                   "{snap pick} Down Enter Enter Enter {insert A S2} x {snap done} Enter Esc"),
            0)
      << errors.str() << Slurp(out() / "final.txt");
  ASSERT_NE(RowText("pick", 9).find("MAIL1221"), std::string::npos) << RowText("pick", 9);
  EXPECT_EQ(Count("cmd a:splice a: MAIL1221"), 1);
  EXPECT_TRUE(Shows("done", "Restore complete, press any key"));
  EXPECT_TRUE(Slurp(C("MAIL/BIG.BIN")) == big) << "BIG.BIN restored with its bytes";
  EXPECT_FALSE(fs::exists(C("DATA"))) << "the other archive is left alone";
}

TEST_F(RestoreReplay, ChosenFilesOfAWholeArchiveAreExtractedOneByOneAtTheDestinationRoot) {
  Write(D("MAIL/A1.TXT"), "one", 1766000000);
  Write(D("MAIL/B2.TXT"), "two", 1766000000);
  Write(D("MAIL/OLD/C3.TXT"), "three", 1766100000);
  // Only the mail archive is on the diskette: position 1 would be the table's C: entry.
  WholeArchiveOn("MONDAY", "MAIL1221", "d:\\mail\\*.*");
  fs::remove_all(D("MAIL"));
  // Mark 1 and 2, back up to 2 and unmark it, mark 3.
  ASSERT_EQ(Replay(std::string(kToRestore) +
                   "Enter Enter i {snap list} Space Space Up Space Space {snap marked} Esc "
                   "{snap done} Enter Esc"),
            0)
      << errors.str();
  EXPECT_NE(RowText("list", 7).find("File list"), std::string::npos);
  EXPECT_NE(RowText("list", 8).find("A1.TXT      "), std::string::npos) << RowText("list", 8);
  EXPECT_NE(RowText("marked", 8).find(">A1.TXT"), std::string::npos) << RowText("marked", 8);
  EXPECT_NE(RowText("marked", 9).find(" B2.TXT"), std::string::npos) << RowText("marked", 9);
  EXPECT_NE(RowText("marked", 10).find(">C3.TXT"), std::string::npos) << RowText("marked", 10);
  EXPECT_EQ(
      CommandsFrom("D:"),
      (std::vector<std::string>{"D:", "cd\\", "c:", "md\\tmp$$$", "cd\\tmp$$$",
                                "copy a:MAIL1221.LZH > nul", "lha l MAIL1221 > dir.lst",
                                "D:", "cd\\", "lha e /x c:\\tmp$$$\\MAIL1221 A1.TXT      ",
                                "lha e /x c:\\tmp$$$\\MAIL1221 C3.TXT      ", "c:", "cd\\tmp$$$",
                                "if exist *.lzh del *.lzh", "cd\\", "rd\\tmp$$$"}));
  EXPECT_EQ(Slurp(D("MAIL/A1.TXT")), "one");
  EXPECT_EQ(Slurp(D("MAIL/OLD/C3.TXT")), "three");
  EXPECT_EQ(UnixTime(D("MAIL/OLD/C3.TXT")), 1766100000);
  EXPECT_FALSE(fs::exists(D("MAIL/B2.TXT")));
  EXPECT_TRUE(Shows("done", "Restore complete, press any key"));
  EXPECT_FALSE(Holds(C(), "tmp$$$"));
  EXPECT_FALSE(Holds(D(), "tmp$$$"));
}

// A work directory that a killed run left is removed whole and made anew.
TEST_F(RestoreReplay, ChosenFilesOfACutArchiveRemoveAWorkDirectoryLeftOver) {
  MakeTrees();
  Write(C("DATA/BIG.BIN"), Noise(600000));
  NewDiskette("S1", DisketteType::k360K);
  NewDiskette("S2", DisketteType::k360K);
  SlicedArchiveOn({"S1", "S2"}, "DATA1221", "c:\\data\\*.*");
  fs::remove_all(C("DATA"));
  Write(C("TMP$$$/DATA1221.LZH"), "an archive a killed run left");
  ASSERT_EQ(Replay("{insert A S1} " + std::string(kToRestore) +
                   "Enter Enter i {snap splice} {insert A S2} x {snap list} "
                   "Space Space Space Space Enter Enter Esc"),
            0)
      << errors.str();
  EXPECT_EQ(Attr("splice.attr", 1, 1), 0x0e) << "the joining tool talks on yellow on black";
  EXPECT_EQ(
      CommandsFrom("C:"),
      (std::vector<std::string>{"C:", "cd\\", "c:", "md\\tmp$$$", "cd\\tmp$$$",
                                "a:splice a: DATA1221", "lha l DATA1221 > dir.lst", "C:", "cd\\",
                                "lha e /x c:\\tmp$$$\\DATA1221 A.TXT       ",
                                "lha e /x c:\\tmp$$$\\DATA1221 BIG.BIN     ",
                                "lha e /x c:\\tmp$$$\\DATA1221 EMPTY.TXT   ",
                                "lha e /x c:\\tmp$$$\\DATA1221 B.TXT       ", "c:", "cd\\tmp$$$",
                                "if exist *.lzh del *.lzh", "cd\\", "rd\\tmp$$$"}));
  ExpectTreesBack();
  EXPECT_EQ(fs::file_size(C("DATA/BIG.BIN")), 600000u);
  EXPECT_FALSE(Holds(C(), "tmp$$$"));
}

// A name with a comma and a double quote in the archive's listing takes no other file's line
// with it (DOS itself refuses such a name, so lha names it and extracts the others).
TEST_F(RestoreReplay, NamesWithCommasAndQuotesHideNoOtherFile) {
  const std::vector<std::string> names{"a, \"quoted.txt", "b.txt", "c, \"x.txt", "d.txt"};
  for (const std::string& name : names) Write(C("DATA/" + name), name, 1766000000);
  WholeArchiveOn("MONDAY", "DATA1221", "c:\\data\\*.*");
  fs::remove_all(C("DATA"));
  ASSERT_EQ(Replay(std::string(kToRestore) +
                   "Enter Enter i {snap list} Space Space Space Space Esc x x Esc"),
            0)
      << errors.str();
  for (int row = 8; row <= 11; ++row)
    EXPECT_NE(RowText("list", row).find(".TXT"), std::string::npos) << RowText("list", row);
  EXPECT_EQ(Slurp(C("DATA/b.txt")), "b.txt");
  EXPECT_EQ(Slurp(C("DATA/d.txt")), "d.txt");
  EXPECT_EQ(Count("cmd lha e /x c:\\tmp$$$\\DATA1221 B.TXT       "), 1);
}

}  // namespace
