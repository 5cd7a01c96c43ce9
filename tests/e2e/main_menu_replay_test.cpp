// SPDX-License-Identifier: MIT
#include "tests/e2e/replay_harness.h"

namespace {

using e2e::ReplayTest;

class MainMenuReplay : public ReplayTest {
 protected:
  // The attribute of every cell of a main-menu row's label (17 cells at column 32).
  std::vector<int> LabelAttrs(const std::string& file) const {
    std::vector<int> attrs;
    for (int row = 11; row <= 14; ++row) attrs.push_back(Attr(file, row, 32));
    return attrs;
  }
  bool EndsCleared() const {
    const auto text = Screen("final.txt");
    const auto attrs = Lines(Slurp(out() / "final.attr"));
    std::string white_on_black;
    for (int i = 0; i < 80; ++i) white_on_black += "0f";
    return text == std::vector<std::u32string>(25, std::u32string(80, U' ')) &&
           attrs == std::vector<std::string>(25, white_on_black);
  }
};

const std::vector<int> kRowOne{0x70, 0x30, 0x30, 0x30}, kQuitRow{0x30, 0x30, 0x30, 0x70};

TEST_F(MainMenuReplay, StartUpDrawsTheSplashIntoPageTwoAndThenOntoPageZero) {
  ASSERT_EQ(Run("{snap start} Esc"), 0) << errors.str();
  for (const std::string page : {"start.p2", "start.p0"}) {
    const std::string txt = page + ".txt", attr = page + ".attr";
    EXPECT_EQ(Cells(txt, 2, 2, 1), U"·") << page;
    EXPECT_EQ(Cells(txt, 24, 66, 1), U"·") << page;
    EXPECT_EQ(Attr(attr, 2, 2), 0x1f) << page;
    EXPECT_EQ(Cells(txt, 1, 18, 8), U"┌─────┐ ") << page;
    EXPECT_EQ(Cells(txt, 6, 1, 10), U"Ver 1.0  ·") << page;
    EXPECT_EQ(Attr(attr, 6, 1), 0x13) << page;
    EXPECT_EQ(Cells(txt, 22, 69, 11), U"By Zentrova") << page;
    EXPECT_EQ(Cells(txt, 23, 71, 8), U"Software") << page;
    EXPECT_EQ(Cells(txt, 24, 71, 8), U"Products") << page;
    EXPECT_EQ(Cells(txt, 7, 16, 25), U"┌[ Daily Floppy Backup ]─") << page;
    EXPECT_EQ(Cells(txt, 17, 64, 1), U"┘") << page;
    EXPECT_EQ(Attr(attr, 7, 16), 0x30) << page;
    EXPECT_EQ(Attr(attr, 8, 14), 0x00) << page << ": shadow beside the window";
    EXPECT_EQ(Attr(attr, 18, 62), 0x00) << page << ": shadow below the window";
    EXPECT_EQ(Attr(attr, 18, 63), 0x1f) << page;
    EXPECT_EQ(Cells(txt, 20, 2, 17), U"┌───────────────┐") << page;
    EXPECT_EQ(Cells(txt, 21, 2, 17), U"│ Floppy is a:  │") << page;
    EXPECT_EQ(Attr(attr, 21, 4), 0x5f) << page;
  }
  // Page 0 holds the main menu on top of the same splash.
  const auto p0 = Screen("start.p0.txt"), p2 = Screen("start.p2.txt");
  for (int row = 1; row <= 25; ++row) {
    if (row < 11 || (row > 14 && row != 17)) {
      EXPECT_EQ(p0[row - 1], p2[row - 1]) << row;
    }
  }
  EXPECT_EQ(Cells("start.p0.txt", 11, 32, 17), U"   Backup Files  ");
  EXPECT_EQ(Cells("start.p0.txt", 12, 32, 17), U"  Restore Files  ");
  EXPECT_EQ(Cells("start.p0.txt", 13, 32, 17), U"     Options     ");
  EXPECT_EQ(Cells("start.p0.txt", 14, 32, 17), U"      Quit       ");
  EXPECT_EQ(Attr("start.p0.attr", 11, 48), 0x70) << "the highlight is a bar of 17 cells";
  EXPECT_EQ(LabelAttrs("start.p0.attr"), kRowOne);
  EXPECT_EQ(Cells("start.p0.txt", 17, 18, 21), U"─[Press F1 for Help]─");
  EXPECT_EQ(Cells("start.p2.txt", 11, 32, 17), std::u32string(17, U' '));
  EXPECT_NE(Slurp(out() / "start.json").find("\"active\":0,\"visible\":0"), std::string::npos);

  const auto events = Events();
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0], "cmd c:");
  EXPECT_EQ(events[1], "cmd cd\\");
  EXPECT_EQ(events[events.size() - 3], "snap start");
  EXPECT_EQ(events[events.size() - 2], "key Esc");
  EXPECT_EQ(events.back(), "exit 0");
  EXPECT_TRUE(EndsCleared());
}

TEST_F(MainMenuReplay, HighlightWrapsAroundWithASilencingTone) {
  ASSERT_EQ(Run("Up {snap up} Down {snap down} Down Down {snap three} Esc"), 0);
  EXPECT_EQ(LabelAttrs("up.attr"), kQuitRow);
  EXPECT_EQ(LabelAttrs("down.attr"), kRowOne);
  EXPECT_EQ(LabelAttrs("three.attr"), (std::vector<int>{0x30, 0x30, 0x70, 0x30}));
  EXPECT_EQ(Cells("up.txt", 14, 32, 17), U"      Quit       ");
  EXPECT_EQ(Cells("up.txt", 11, 32, 17), U"   Backup Files  ");
}

TEST_F(MainMenuReplay, HelpShowsTopicOneAndReturnsToTheSameRow) {
  ASSERT_EQ(Run("Down {snap before} F1 {snap help} x {snap after} F1 {snap again} y Esc"), 0);
  EXPECT_EQ(Cells("help.txt", 5, 12, 51), U"Quelm is designed to be used as a daily backup for ");
  EXPECT_EQ(Cells("help.txt", 9, 12, 53), U"The control file may be changed by selecting Options.");
  EXPECT_EQ(Cells("help.txt", 21, 9, 32), U"└──[ Press any key to return ]──");
  EXPECT_EQ(Cells("help.txt", 3, 9, 1), U"┌");
  EXPECT_EQ(Cells("help.txt", 21, 71, 1), U"┘");
  EXPECT_EQ(Attr("help.attr", 5, 12), 0x0f);
  EXPECT_EQ(Attr("help.attr", 21, 12), 0x02);
  EXPECT_EQ(Cells("help.txt", 12, 12, 30), std::u32string(30, U' '));
  EXPECT_EQ(Cells("help.txt", 22, 69, 11), U"By Zentrova") << "over the splash backdrop";
  EXPECT_NE(Slurp(out() / "help.json").find("\"active\":2,\"visible\":2"), std::string::npos);

  EXPECT_EQ(Slurp(out() / "after.p0.txt"), Slurp(out() / "before.p0.txt"));
  EXPECT_EQ(Slurp(out() / "after.p0.attr"), Slurp(out() / "before.p0.attr"));
  EXPECT_EQ(Slurp(out() / "after.p2.txt"), Slurp(out() / "before.p2.txt"))
      << "the backdrop is whole again";
  EXPECT_NE(Slurp(out() / "after.json").find("\"active\":0,\"visible\":0"), std::string::npos);
  EXPECT_EQ(Slurp(out() / "again.txt"), Slurp(out() / "help.txt"));
  EXPECT_EQ(LabelAttrs("after.attr"), (std::vector<int>{0x30, 0x70, 0x30, 0x30}));
}

TEST_F(MainMenuReplay, OtherKeysBeepAndChangeNothing) {
  ASSERT_EQ(Run("Down {snap a} Tab q F2 Home 7 {snap b} Esc"), 0);
  EXPECT_EQ(Count("beep"), 5);
  EXPECT_EQ(Slurp(out() / "b.p0.attr"), Slurp(out() / "a.p0.attr"));
  EXPECT_EQ(Slurp(out() / "b.p0.txt"), Slurp(out() / "a.p0.txt"));
}

TEST_F(MainMenuReplay, QuitEndsLikeEsc) {
  ASSERT_EQ(Run("Up Enter"), 0);
  EXPECT_EQ(Events().back(), "exit 0");
  EXPECT_TRUE(EndsCleared());
}

TEST_F(MainMenuReplay, BackupAndRestoreReturnToRowOne) {
  ASSERT_EQ(Run("Enter Esc Down Enter Esc {snap back} Esc"), 0);
  EXPECT_EQ(LabelAttrs("back.attr"), kRowOne);
  EXPECT_EQ(Cells("back.txt", 17, 19, 19), U"[Press F1 for Help]");
}

TEST_F(MainMenuReplay, FloppyDriveOtherThanAOrBShowsAsA) {
  struct Case {
    std::string file;
    std::u32string shown;
  };
  for (const Case& c :
       {Case{"c:,ASK\r\n", U"Floppy is a:  "}, Case{",ASK\r\n", U"Floppy is a:  "},
        Case{"b:,ASK\r\n", U"Floppy is b:  "}, Case{"B:,ASK\r\n", U"Floppy is B:  "}}) {
    WriteControlFile(c.file);
    ASSERT_EQ(Run("{snap s} F1 x {snap after} Esc"), 0);
    EXPECT_EQ(Cells("s.txt", 21, 4, 14), c.shown) << c.file;
    EXPECT_EQ(Cells("s.p2.txt", 21, 4, 14), c.shown) << c.file;
    EXPECT_EQ(Cells("after.p2.txt", 21, 4, 14), c.shown) << c.file;
    EXPECT_EQ(Slurp(home / "C" / "quelmarc.dat"), c.file) << "nothing is saved";
  }
}

TEST_F(MainMenuReplay, ScriptRunningOutEndsWithThree) {
  EXPECT_EQ(Run("Down"), 3);
  EXPECT_EQ(Events().back(), "exit 3");
  EXPECT_EQ(LabelAttrs("final.attr"), (std::vector<int>{0x30, 0x70, 0x30, 0x30}));
}

TEST_F(MainMenuReplay, MalformedControlFileStopsWithItsWords) {
  WriteControlFile("a:\r\n");
  EXPECT_EQ(Run("o k Enter"), 2);
  EXPECT_NE(errors.str().find("Input past end of file"), std::string::npos) << errors.str();
  EXPECT_NE(errors.str().find("quelmarc.dat"), std::string::npos) << errors.str();
  EXPECT_EQ(Events().back(), "exit 2");
  EXPECT_EQ(Cells("final.txt", 1, 1, 4), U" 62 ");
  EXPECT_EQ(Slurp(home / "C" / "quelmarc.dat"), "a:\r\n");
}

}  // namespace
