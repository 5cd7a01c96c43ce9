// SPDX-License-Identifier: MIT
#include "program/splash.h"

#include <set>

#include "platform/core/cp437.h"
#include "program/menu.h"
#include "program/splash_texts.h"
#include "tests/program/program_fixture.h"

namespace {

class SplashTest : public programtest::ProgramFixture {
 protected:
  SplashTest() : p(program()) {
    p.trap.Install(p);
    p.state.FloppyDrive = "a:";
    for (int page : {2, 0}) {
      console.SetPages(page, 0);
      p.state.WindowSpec.page = page;
      p.state.WindowSpec.mode = 3;
      program::DrawSplash(p);
    }
    console.SetPages(0, 0);
    // Every key wait keeps a copy of the visible page as it stood.
    device.SetKeySource([this]() -> std::optional<std::string> {
      shown.push_back(device.screen().VisiblePage());
      return "x";
    });
  }
  std::string Row(const platform::Page& page, int row, int column, int count) {
    std::string text;
    for (int c = column; c < column + count; ++c)
      text.push_back(static_cast<char>(page[platform::CellIndex(row, c)].ch));
    return text;
  }

  program::Program& p;
  std::vector<platform::Page> shown;
};

TEST_F(SplashTest, TopicOutsideOneToFiveShowsAnEmptyWindow) {
  for (int topic : {0, 6}) {
    shown.clear();
    p.state.HelpTopic = topic;
    program::ShowHelp(p);
    ASSERT_EQ(shown.size(), 1u);
    for (int row = 4; row <= 20; ++row)
      EXPECT_EQ(Row(shown[0], row, 10, 61), std::string(61, ' ')) << topic << " row " << row;
    EXPECT_EQ(Row(shown[0], 21, 12, 27), "[ Press any key to return ]");
  }
}

TEST_F(SplashTest, EveryTopicShowsItsPage) {
  const std::vector<std::pair<int, std::string>> firsts = {
      {2, "Backup all Archives - specified by the data"},
      {3, "Each days backup should be keep on a different floppy disk."},
      {4, "The system has calculated the number of diskettes needed"},
      {5, "The Options Menu lets you change the default floppy drive,"}};
  for (const auto& [topic, first] : firsts) {
    shown.clear();
    p.state.HelpTopic = topic;
    program::ShowHelp(p);
    EXPECT_EQ(Row(shown.at(0), 5, 12, first.size()), first) << topic;
  }
  EXPECT_EQ(Row(shown[0], 8, 12, 19), "you wish to backup.");
  EXPECT_EQ(console.ActivePage(), 0);
  EXPECT_EQ(console.VisiblePage(), 0);
  EXPECT_EQ(console.Foreground(), 0);
  EXPECT_EQ(console.Background(), 3);
}

TEST_F(SplashTest, HelpBackdropShowsTheDriveOfItsLastDrawing) {
  p.state.FloppyDrive = "b:";
  p.state.HelpTopic = program::help::kOptionsMenu;
  EXPECT_EQ(Text(2, 21, 4, 12), "Floppy is a:");
  program::ShowHelp(p);
  EXPECT_EQ(Row(shown.at(0), 21, 4, 5), "Flopp") << "the help window covers the rest";
  EXPECT_EQ(Text(2, 21, 4, 12), "Floppy is b:");
  EXPECT_EQ(Text(0, 21, 4, 12), "Floppy is a:") << "page 0 is not touched by help";
}

const std::set<char32_t> kLogoCharacters{U' ', U'─', U'│', U'┌', U'┐', U'└',
                                         U'┘', U'├', U'┤', U'┬', U'┴', U'┼'};

TEST_F(SplashTest, NoBackgroundDotShowsInsideTheLogo) {
  for (int page : {0, 2}) {
    for (int row = 1; row <= 5; ++row) {
      for (int column = 18; column <= 64; ++column) {
        const char32_t c = platform::cp437::TextChar(At(page, row, column).ch);
        EXPECT_TRUE(kLogoCharacters.count(c))
            << "page " << page << " row " << row << " column " << column;
      }
    }
  }
}

TEST(Logo, FiveRowsOfSingleLineBoxDrawing) {
  for (std::string_view row : program::kLogoRows) {
    const auto cp437 = platform::cp437::FromUtf8(row);
    ASSERT_TRUE(cp437) << row;
    EXPECT_EQ(cp437->size(), 47u) << row;
    for (unsigned char c : *cp437)
      EXPECT_TRUE(kLogoCharacters.count(platform::cp437::TextChar(c))) << row;
  }
}

}  // namespace
