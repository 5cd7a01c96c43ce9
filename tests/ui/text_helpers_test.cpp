// SPDX-License-Identifier: MIT
#include "ui/text_helpers.h"

#include "platform/core/errors.h"
#include "tests/ui/headless_fixture.h"

namespace {

class TextHelpersTest : public uitest::HeadlessTest {};

TEST_F(TextHelpersTest, PrintCenteredColumnsAndLineEnd) {
  struct Case {
    std::string text;
    int column;
  };
  for (const Case& c : {Case{"", 40}, Case{std::string(19, 'x'), 30}, Case{"ab", 39},
                        Case{std::string(78, 'y'), 1}}) {
    ui::PrintCentered(console, c.text, 11);
    EXPECT_EQ(console.CursorRow(), 12) << c.text.size();
    EXPECT_EQ(console.CursorColumn(), 1) << c.text.size();
    if (!c.text.empty()) {
      EXPECT_EQ(Text(0, 11, c.column, c.text.size()), c.text);
    }
  }
  EXPECT_THROW(ui::PrintCentered(console, std::string(79, 'z'), 11), platform::RunTimeError);
}

class ScrollTest : public TextHelpersTest {
 protected:
  // Rows 8 to 22 of columns 61 to 73 hold "A" + row letter; the cell at (8, 61) is white on black.
  ScrollTest() {
    for (int row = 1; row <= 25; ++row) {
      console.SetColor(row == 8 ? 15 : 3, row == 8 ? 0 : 1);
      console.Locate(row, 60);
      console.PrintText(std::string(15, static_cast<char>('a' + row)));
    }
  }
  int left = 61, top = 8, right = 73, bottom = 22, lines = 1;
};

TEST_F(ScrollTest, UpMovesRowsAndOpensABlankBottomRow) {
  ui::ScrollRectUp(console, left, top, right, bottom, lines);
  EXPECT_EQ(Text(0, 8, 61, 13), std::string(13, 'a' + 9));
  EXPECT_EQ(Text(0, 21, 61, 13), std::string(13, 'a' + 22));
  EXPECT_EQ(Text(0, 22, 61, 13), std::string(13, ' '));
  EXPECT_EQ(At(0, 22, 61).attr, platform::Attribute(15, 0));
  EXPECT_EQ(At(0, 22, 60).ch, 'a' + 22) << "outside the rectangle";
  EXPECT_EQ(At(0, 23, 61).ch, 'a' + 23);
  EXPECT_EQ(console.CursorRow(), 8);
  EXPECT_EQ(console.CursorColumn(), 61);
}

TEST_F(ScrollTest, DownMovesRowsAndOpensABlankTopRow) {
  ui::ScrollRectDown(console, left, top, right, bottom, lines);
  EXPECT_EQ(Text(0, 8, 61, 13), std::string(13, ' '));
  EXPECT_EQ(At(0, 8, 61).attr, platform::Attribute(15, 0));
  EXPECT_EQ(Text(0, 9, 61, 13), std::string(13, 'a' + 8));
  EXPECT_EQ(Text(0, 22, 61, 13), std::string(13, 'a' + 21));
  EXPECT_EQ(At(0, 7, 61).ch, 'a' + 7);
}

TEST_F(ScrollTest, OnlyTheLowEightBitsCount) {
  left += 256;
  lines += 512;
  ui::ScrollRectUp(console, left, top, right, bottom, lines);
  EXPECT_EQ(Text(0, 22, 61, 13), std::string(13, ' '));
}

}  // namespace
