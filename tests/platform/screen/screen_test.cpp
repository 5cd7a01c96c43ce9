// SPDX-License-Identifier: MIT
#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Cell;
using platform::CellIndex;
using platform::Screen;

// Fills rows top..bottom of page 0 with a letter per row, from 'a'.
void Letters(Screen& screen, int top, int bottom) {
  for (int row = top; row <= bottom; ++row)
    for (int column = 1; column <= platform::kColumns; ++column)
      screen.page(0)[CellIndex(row, column)] =
          Cell{static_cast<std::uint8_t>('a' + row - top), 0x07};
}

std::string Column(const Screen& screen, int column, int top, int bottom) {
  std::string text;
  for (int row = top; row <= bottom; ++row)
    text += static_cast<char>(screen.page(0)[CellIndex(row, column)].ch);
  return text;
}

TEST(Screen, ScrollsOnlyTheRectangle) {
  struct Case {
    bool up;
    int lines;
    std::string inside;  // column 5, rows 2 to 6
  };
  const Case cases[] = {
      {true, 1, "cdef "},  {true, 2, "def  "}, {false, 1, " bcde"},
      {false, 3, "   bc"}, {true, 0, "     "}, {false, 9, "     "},  // 0 or too many: blank
  };
  for (const Case& c : cases) {
    Screen screen;
    Letters(screen, 1, 7);
    if (c.up)
      screen.ScrollUp(0, 3, 2, 6, 6, c.lines, 0x70);
    else
      screen.ScrollDown(0, 3, 2, 6, 6, c.lines, 0x70);
    EXPECT_EQ(Column(screen, 5, 1, 7), "a" + c.inside + "g") << c.up << c.lines;
    EXPECT_EQ(Column(screen, 2, 1, 7), "abcdefg");  // left of the rectangle
    EXPECT_EQ(Column(screen, 7, 1, 7), "abcdefg");  // right of it
  }
  Screen screen;
  screen.ScrollUp(0, 3, 2, 6, 6, 1, 0x70);
  EXPECT_EQ(screen.page(0)[CellIndex(6, 3)], (Cell{' ', 0x70}));
}

TEST(Screen, BottomRightCellDoesNotScrollUntilTheNextCharacter) {
  Screen screen;
  screen.page(0)[CellIndex(1, 1)] = Cell{'t', 0x07};
  screen.MoveCursor(25, 80);
  screen.Put('z');
  EXPECT_EQ(screen.page(0)[CellIndex(25, 80)].ch, 'z');
  EXPECT_EQ(screen.page(0)[CellIndex(1, 1)].ch, 't');
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.column(), 80);
  screen.Put('y');
  EXPECT_EQ(screen.page(0)[CellIndex(24, 80)].ch, 'z');
  EXPECT_EQ(screen.page(0)[CellIndex(25, 1)].ch, 'y');
  EXPECT_EQ(screen.column(), 2);
}

TEST(Screen, StartsAsThePcDoes) {
  const Screen screen;
  EXPECT_EQ(screen.active(), 0);
  EXPECT_EQ(screen.visible(), 0);
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.attribute(), 0x07);
  for (int page = 0; page < platform::kPages; ++page)
    for (const Cell& cell : screen.page(page)) ASSERT_EQ(cell, (Cell{' ', 0x07}));
}

}  // namespace
