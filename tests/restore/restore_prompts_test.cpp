// SPDX-License-Identifier: MIT
// The restore's prompts and lists end to end: every way out, the diskettes that hold no
// backup, and lists longer than their window.
#include <gtest/gtest.h>

#include "tests/restore/restore_fixture.h"

namespace {

namespace fs = std::filesystem;
using restoretest::kToRestore;

const std::string kTable = "a:,ASK\r\nC:\\DATA\\*.*,DATA\r\n";

class RestorePrompts : public restoretest::RestoreTest {
 protected:
  RestorePrompts() { WriteControlFile(kTable); }
  // Commands after the control file's "c:" and "cd\" at start-up.
  std::vector<std::string> RestoreCommands() const {
    std::vector<std::string> all = Commands();
    return {all.begin() + 2, all.end()};
  }
};

TEST_F(RestorePrompts, EveryWayOutReturnsToTheMainMenu) {
  Write(C("DATA/A.TXT"), "a");
  WholeArchiveOn("MONDAY", "DATA1221", "c:\\data\\*.*");
  struct Case {
    const char* what;
    std::string keys;  // from the main menu to the main menu
    std::vector<std::string> commands;
    int low_tones;
  };
  const std::vector<Case> cases{
      {"Esc at the diskette prompt", "Down Enter Esc", {}, 0},
      {"N at the confirmation",
       std::string(kToRestore) + "Enter n",
       {"a:", "c:", "dir a: > dir.lst"},
       1},
      {"Esc at All or Individual",
       std::string(kToRestore) + "Enter Esc Esc",
       {"a:", "c:", "dir a: > dir.lst", "C:", "cd\\"},
       0},
      {"Esc in the list, then Esc",
       std::string(kToRestore) + "Esc {snap tagged} Esc",
       {"a:", "c:", "dir a: > dir.lst"},
       1},
      {"Esc in the list, a key, and the list again",
       std::string(kToRestore) + "Down Esc Enter {snap again} Esc Esc",
       {"a:", "c:", "dir a: > dir.lst", "dir a: > dir.lst"},
       2},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Replay(c.keys + " {snap menu} Esc"), 0) << c.what << errors.str();
    EXPECT_EQ(RestoreCommands(), c.commands) << c.what;
    EXPECT_EQ(Count("tone 60 3"), c.low_tones) << c.what;
    EXPECT_NE(RowText("menu", 11).find("Backup Files"), std::string::npos) << c.what;
    EXPECT_EQ(Attr("menu.attr", 11, 35), 0x70) << c.what << ": highlight back on row 1";
  }
  EXPECT_TRUE(Shows("tagged", "No archives tagged to restore"));
  EXPECT_TRUE(Shows("tagged", "Insert another backup disk or.."));
  EXPECT_EQ(Attr("again.attr", 8, 61), 0x70) << "the list opens again with the bar on entry 1";
}

TEST_F(RestorePrompts, ConfirmationAndKindTakeTheirKeysInEitherCase) {
  Write(C("DATA/A.TXT"), "a");
  WholeArchiveOn("MONDAY", "DATA1221", "c:\\data\\*.*");
  struct Case {
    std::string confirm, kind, extract, rest;
  };
  const std::string whole = "lha e /x a:DATA1221";       // then the closing
  const std::string files = "lha l DATA1221 > dir.lst";  // then the list, the closing
  for (const Case& c :
       {Case{"y", "a", whole, "Enter Esc"}, Case{"Y", "Space", whole, "Enter Esc"},
        Case{"Esc", "Enter", whole, "Enter Esc"}, Case{"Enter", "I", files, "Esc Enter Esc"},
        Case{"Space", "i", files, "Esc Enter Esc"}}) {
    fs::remove_all(C("DATA"));
    ASSERT_EQ(Replay(std::string(kToRestore) + "Enter {snap confirm} " + c.confirm +
                     " {snap kind} " + c.kind + " " + c.rest),
              0)
        << c.confirm << " " << c.kind << errors.str();
    EXPECT_EQ(Count("cmd " + c.extract), 1) << c.confirm << " " << c.kind;
  }
  EXPECT_NE(RowText("confirm", 11).find("Restore backup DATA1221 [Y]/N _"), std::string::npos);
  EXPECT_EQ(Attr("confirm.attr", 11, 55), 0xb0) << "blinking black on cyan";
  EXPECT_NE(RowText("kind", 11).find("Restore entire backup or individual files?"),
            std::string::npos);
  EXPECT_NE(RowText("kind", 13).find("All or Individual? [A]/I _"), std::string::npos);
  EXPECT_NE(RowText("kind", 15).find("Press Esc to abort"), std::string::npos);
}

TEST_F(RestorePrompts, NoDisketteABlankOneAndOneWithoutBackupsAskForAnother) {
  Write(C("DATA/A.TXT"), "a");
  WholeArchiveOn("MONDAY", "DATA1221", "c:\\data\\*.*");
  Box().Eject();
  NewDiskette("BLANK", platform::diskette::DisketteType::k1440K);
  // A diskette of other files, the control file's copy among them.
  NewDiskette("OTHER", platform::diskette::DisketteType::k720K);
  Box().Insert("OTHER");
  Write(C("README.TXT"), "words");
  Dos("copy c:\\readme.txt a: > nul");
  Dos("copy c:\\quelmarc.dat a: > nul");
  Dos("copy c:\\readme.txt a:DATA1221.TXT > nul");
  Box().Eject();
  // The interpreter asks about the empty drive for "a:" and for "dir"; Fail answers both.
  ASSERT_EQ(
      Replay(std::string(kToRestore) +
             "f f {snap none} {insert A BLANK} Enter "
             "{snap blank} {insert A OTHER} Enter {snap other} {insert A MONDAY} Enter {snap pick} "
             "Esc Esc Esc"),
      0)
      << errors.str();
  for (const char* snap : {"none", "blank", "other"}) {
    EXPECT_TRUE(Shows(snap, "No archives on this disk to restore")) << snap;
    EXPECT_TRUE(Shows(snap, "Press Esc to abort")) << snap;
  }
  EXPECT_NE(RowText("pick", 8).find("DATA1221"), std::string::npos);
  EXPECT_EQ(Count("cmd dir a: > dir.lst"), 4);
  EXPECT_FALSE(Holds(C(), "dir.lst"));
}

TEST_F(RestorePrompts, ManyBackupsScrollAndTheLastOneCanBeChosen) {
  Write(C("DATA/A.TXT"), "a");
  Box().Insert("MONDAY");
  Dos("lha a /x DATA1221 c:\\data\\*.*");
  for (int k = 1; k <= 25; ++k) {
    Dos("copy DATA1221.LZH a:B" + std::string(k < 10 ? "0" : "") + std::to_string(k) +
        "X1221.LZH > nul");
  }
  Dos("del DATA1221.LZH");
  std::string downs;
  for (int k = 1; k < 25; ++k) downs += "Down ";
  ASSERT_EQ(
      Replay(std::string(kToRestore) + downs + "{snap bottom} Down {snap last} Up {snap up} " +
             "Down Down Enter {snap confirm} n Esc"),
      0)
      << errors.str();
  EXPECT_NE(RowText("bottom", 22).find("B25X1221"), std::string::npos) << RowText("bottom", 22);
  EXPECT_NE(RowText("bottom", 8).find("B11X1221"), std::string::npos) << RowText("bottom", 8);
  EXPECT_NE(RowText("last", 22).find("Last File"), std::string::npos) << RowText("last", 22);
  EXPECT_EQ(Count("tone 137 2"), 2);
  EXPECT_EQ(RowText("up", 22).find("Last File"), std::string::npos);
  EXPECT_EQ(Attr("up.attr", 21, 61), 0x70) << "Up puts the bar on entry 24";
  EXPECT_NE(RowText("confirm", 11).find("Restore backup B25X1221 [Y]/N"), std::string::npos);
}

TEST_F(RestorePrompts, ALongFileListScrollsAndNothingMarkedRestoresNothing) {
  for (int k = 1; k <= 120; ++k) {
    const std::string digits = std::to_string(k);
    Write(C("DATA/F" + std::string(3 - digits.size(), '0') + digits + ".TXT"), digits);
  }
  WholeArchiveOn("MONDAY", "DATA1221", "c:\\data\\*.*");
  fs::remove_all(C("DATA"));
  std::string downs;
  for (int k = 1; k < 120; ++k) downs += "Down ";
  ASSERT_EQ(Replay(std::string(kToRestore) + "Enter Enter i " + downs + "Down {snap end} Esc " +
                   "{snap nothing} Enter " + kToRestore + "Enter Enter i " + downs +
                   "Space {snap last} Enter {snap done} Enter Esc"),
            0)
      << errors.str();
  EXPECT_NE(RowText("end", 22).find("Last File"), std::string::npos) << RowText("end", 22);
  EXPECT_NE(RowText("end", 22).find("F120.TXT"), std::string::npos) << RowText("end", 22);
  EXPECT_TRUE(Shows("nothing", "No files restored, press any key"));
  EXPECT_NE(RowText("last", 22).find(">F120.TXT"), std::string::npos) << RowText("last", 22);
  int extracts = 0;
  for (const auto& line : Commands()) extracts += line.rfind("lha e", 0) == 0;
  EXPECT_EQ(extracts, 1);
  EXPECT_EQ(Count("cmd lha e /x c:\\tmp$$$\\DATA1221 F120.TXT    "), 1);
  EXPECT_EQ(Count("cmd rd\\tmp$$$"), 2) << "the clean-up runs with nothing marked too";
  EXPECT_EQ(Slurp(C("DATA/F120.TXT")), "120");
  EXPECT_FALSE(fs::exists(C("DATA/F001.TXT")));
  EXPECT_TRUE(Shows("done", "Restore complete, press any key"));
  EXPECT_FALSE(Holds(C(), "tmp$$$"));
}

TEST_F(RestorePrompts, AnArchiveWithoutFilesShowsANoticeAndExtractsNothing) {
  Box().Insert("MONDAY");
  Write(C("JUNK1221.LZH"), "this is no archive at all");
  Dos("copy JUNK1221.LZH a: > nul");
  Dos("del JUNK1221.LZH");
  ASSERT_EQ(Replay(std::string(kToRestore) + "Enter Enter i {snap list} Down Up Space Enter " +
                   "{snap done} Enter Esc"),
            0)
      << errors.str();
  EXPECT_NE(RowText("list", 8).find("No files"), std::string::npos) << RowText("list", 8);
  for (const auto& line : Commands()) EXPECT_NE(line.rfind("lha e", 0), 0u) << line;
  EXPECT_TRUE(Shows("done", "No files restored, press any key"));
  EXPECT_FALSE(Holds(C(), "tmp$$$"));
}

TEST_F(RestorePrompts, ADestinationDriveNotOnTheMachineRestoresNothingElsewhere) {
  WriteControlFile("a:,ASK\r\nE:\\MAIL\\*.*,MAIL\r\n");
  Write(C("MAIL/IN.TXT"), "mail");
  WholeArchiveOn("MONDAY", "MAIL1221", "c:\\mail\\*.*");
  fs::remove_all(C("MAIL"));
  ASSERT_EQ(Replay(std::string(kToRestore) + "Enter Enter {snap notice} Enter {snap menu} Esc"), 0)
      << errors.str();
  EXPECT_NE(RowText("notice", 11).find("Drive E: is not on this machine"), std::string::npos);
  EXPECT_NE(RowText("menu", 11).find("Backup Files"), std::string::npos);
  EXPECT_EQ(RestoreCommands(), (std::vector<std::string>{"a:", "c:", "dir a: > dir.lst"}));
  EXPECT_FALSE(fs::exists(C("MAIL")));
}

}  // namespace
