// SPDX-License-Identifier: MIT
#include "program/menu.h"

#include "platform/core/keys.h"
#include "tests/program/program_fixture.h"

namespace {

class MenuTest : public programtest::ProgramFixture {
 protected:
  MenuTest() : p(program()) { p.trap.Install(p); }
  program::Program& p;
};

TEST_F(MenuTest, HighlightMovesWrapAroundInMenusOfAnySize) {
  struct Case {
    int count, row;
    bool up;
    int after;
  };
  for (const Case& c : {Case{4, 1, true, 4}, Case{4, 4, false, 1}, Case{3, 1, true, 3},
                        Case{3, 3, false, 1}, Case{4, 2, true, 1}, Case{4, 2, false, 3}}) {
    p.state.MenuLabels = {"one", "two", "three", "four"};
    p.state.MenuCount = c.count;
    p.state.MenuRow = c.row;
    p.state.MenuColumn = 20;
    (c.up ? program::MenuUp : program::MenuDown)(p);
    EXPECT_EQ(p.state.MenuRow, c.after) << c.count << " " << c.row << " " << c.up;
    EXPECT_EQ(At(0, 10 + c.after, 20).attr, platform::Attribute(0, 7));
    EXPECT_EQ(At(0, 10 + c.row, 20).attr, platform::Attribute(0, 3));
    EXPECT_EQ(console.Background(), 7) << "black on white stays set";
  }
  EXPECT_EQ(Count("tone 0 2"), 6);
}

TEST_F(MenuTest, ClearWorkAreaRestoresTheBorderAndBlanksThePromptRows) {
  console.SetColor(15, 1);
  for (int row = 10; row <= 17; ++row) {
    console.Locate(row, 1);
    console.PrintText(std::string(80, 'x'));
  }
  program::ClearWorkArea(p);
  EXPECT_EQ(Text(0, 17, 18, 21), "x" + std::string(19, '\xC4') + "x");
  for (int row = 11; row <= 15; ++row) {
    EXPECT_EQ(Text(0, row, 16, 47), "x" + std::string(45, ' ') + "x") << row;
    EXPECT_EQ(At(0, row, 17).attr, platform::Attribute(0, 3)) << row;
  }
  EXPECT_EQ(Text(0, 10, 17, 45), std::string(45, 'x'));
  EXPECT_EQ(Text(0, 16, 17, 45), std::string(45, 'x'));
}

}  // namespace
