// SPDX-License-Identifier: MIT
#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/core/cp437.h"
#include "tests/platform/terminal/terminal_model.h"

namespace {

using platform::Cell;
using platform::CellIndex;
using platform::Page;
using platform::terminal::AnsiCaps;
using platform::terminal::CursorState;
using platform::terminal::Renderer;
using platform::terminal::Style;
using platform::terminal::StyleFor;
using platform::terminal::TerminalCaps;
using test_terminal::TerminalModel;

// Checks that the model terminal shows `page` at (top, left) in the renderer's terms.
void ExpectShows(const TerminalModel& model, const Page& page, const TerminalCaps& caps, bool utf8,
                 int top = 0, int left = 0) {
  const auto glyphs = platform::terminal::MakeGlyphTable(utf8);
  int mismatches = 0;
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int column = 1; column <= platform::kColumns; ++column) {
      const Cell cell = page[CellIndex(row, column)];
      const auto& shown = model.At(top + row - 1, left + column - 1);
      const bool same = shown.glyph == glyphs[cell.ch] && shown.style == StyleFor(cell.attr, caps);
      if (!same && ++mismatches < 5)
        ADD_FAILURE() << "cell " << row << "," << column << " shows '" << shown.glyph << "'";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

Page RandomPage(std::mt19937& random) {
  Page page;
  std::uniform_int_distribution<int> byte(0, 255);
  for (Cell& cell : page)
    cell = Cell{static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random))};
  return page;
}

// A few cells of `page` changed, as a program's screen changes between key presses.
void Touch(Page& page, std::mt19937& random) {
  std::uniform_int_distribution<int> index(0, platform::kRows * platform::kColumns - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 40; ++i) {
    Cell& cell = page[index(random)];
    if (i % 2)
      cell.ch = static_cast<std::uint8_t>(byte(random));
    else
      cell.attr = static_cast<std::uint8_t>(byte(random));
  }
}

TEST(Renderer, TerminalEndsUpShowingThePage) {
  struct Setup {
    int colors;
    bool utf8;
  };
  for (const Setup setup : {Setup{16, true}, Setup{8, true}, Setup{0, false}}) {
    SCOPED_TRACE(setup.colors);
    const TerminalCaps caps = AnsiCaps(setup.colors);
    Renderer renderer(caps, setup.utf8);
    TerminalModel model(25, 80);
    std::mt19937 random(setup.colors);
    Page page = RandomPage(random);
    for (int frame = 0; frame < 30; ++frame) {
      model.Apply(renderer.Frame(page, CursorState{}));
      ExpectShows(model, page, caps, setup.utf8);
      EXPECT_LE(model.most_writes(), 1);  // no cell sent twice
      Touch(page, random);
    }
    EXPECT_EQ(model.scrolls(), 0);
  }
}

TEST(Renderer, SendsNothingWhenNothingChanged) {
  const TerminalCaps caps = AnsiCaps(16);
  Renderer renderer(caps, true);
  Page page{};
  const CursorState cursor{5, 6, true, false};
  EXPECT_FALSE(renderer.Frame(page, cursor).empty());
  EXPECT_EQ(renderer.Frame(page, cursor), "");
}

TEST(Renderer, SendsOnlyTheChangedCell) {
  const TerminalCaps caps = AnsiCaps(16);
  Renderer renderer(caps, true);
  Page page{};
  renderer.Frame(page, CursorState{});
  page[CellIndex(7, 9)] = Cell{0xFA, 0x07};
  EXPECT_EQ(renderer.Frame(page, CursorState{}), "\x1b[7;9H\xc2\xb7");
}

TEST(Renderer, CentresInALargerTerminal) {
  const TerminalCaps caps = AnsiCaps(16);
  Renderer renderer(caps, true);
  renderer.Resize(31, 101);
  TerminalModel model(31, 101);
  std::mt19937 random(1);
  const Page page = RandomPage(random);
  model.Apply(renderer.Frame(page, CursorState{25, 80, true, true}));
  ExpectShows(model, page, caps, true, 3, 10);
  EXPECT_EQ(model.cursor_row(), 3 + 24);
  EXPECT_EQ(model.cursor_column(), 10 + 79);
}

TEST(Renderer, SmallTerminalGetsANoticeUntilItGrows) {
  const TerminalCaps caps = AnsiCaps(16);
  Renderer renderer(caps, true);
  renderer.Resize(20, 60);
  TerminalModel model(20, 60);
  Page page{};
  page[0] = Cell{'X', 0x1f};
  model.Apply(renderer.Frame(page, CursorState{}));
  std::string first_line;
  for (int column = 0; column < 60; ++column) first_line += model.At(0, column).glyph;
  EXPECT_EQ(first_line.substr(0, 42), "QUELM needs a terminal of at least 80 x 25");
  EXPECT_EQ(renderer.Frame(page, CursorState{}), "");
  renderer.Resize(25, 80);
  TerminalModel grown(25, 80);
  grown.Apply(renderer.Frame(page, CursorState{}));
  ExpectShows(grown, page, caps, true);
}

// The notice's text as a model terminal of `rows` x `columns` shows it, its lines joined by
// blanks; fails where a line reaches the last column.
std::string ShownNotice(int rows, int columns) {
  const TerminalCaps caps = AnsiCaps(16);
  Renderer renderer(caps, true);
  renderer.Resize(rows, columns);
  TerminalModel model(rows, columns);
  model.Apply(renderer.Frame(Page{}, CursorState{}));
  std::string text;
  for (int row = 0; row < rows; ++row) {
    EXPECT_EQ(model.At(row, columns - 1).glyph, " ") << rows << " x " << columns << " row " << row;
    std::string line;
    for (int column = 0; column < columns; ++column) line += model.At(row, column).glyph;
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) text += (text.empty() ? "" : " ") + line;
  }
  return text;
}

TEST(Renderer, TheNoticeFitsTheTerminalItIsShownOn) {
  struct Case {
    int rows, columns;
    std::string shown;
  };
  const Case cases[] = {
      {24, 80, "QUELM needs a terminal of at least 80 x 25 (this one is 80 x 24)"},
      {20, 60, "QUELM needs a terminal of at least 80 x 25 (this one is 60 x 20)"},
      {12, 20, "QUELM needs a terminal of at least 80 x 25 (this one is 20 x 12)"},
      {2, 30, "QUELM needs 80 x 25, not 30 x 2"},
      {1, 20, "QUELM needs 80 x 25"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownNotice(c.rows, c.columns), c.shown);
}

TEST(Renderer, TheMachinesLineStandsBelowThePageWhereThereIsARowForIt) {
  const TerminalCaps caps = AnsiCaps(16);
  std::mt19937 random(2);
  const Page page = RandomPage(random);
  const std::string line = " A: MONDAY" + std::string(55, ' ') + "F12: diskettes ";
  {
    Renderer renderer(caps, true);
    TerminalModel model(25, 80);
    model.Apply(renderer.Frame(page, CursorState{}, line));
    ExpectShows(model, page, caps, true);
  }
  Renderer renderer(caps, true);
  renderer.Resize(28, 90);
  TerminalModel model(28, 90);
  const auto shown = [&model] {
    std::string text;
    for (int column = 5; column < 85; ++column) text += model.At(1 + 25, column).glyph;
    return text;
  };
  model.Apply(renderer.Frame(page, CursorState{}, line));
  ExpectShows(model, page, caps, true, 1, 5);
  EXPECT_EQ(shown(), line);
  EXPECT_EQ(model.At(26, 5).style, Style{}) << "in the terminal's own colours";
  EXPECT_EQ(renderer.Frame(page, CursorState{}, line), "") << "sent again unchanged";
  const std::string swapped = " A: TUESDAY";
  model.Apply(renderer.Frame(page, CursorState{}, swapped));
  EXPECT_EQ(shown(), swapped + std::string(69, ' '));
  ExpectShows(model, page, caps, true, 1, 5);
}

TEST(Renderer, CursorVisibilityShapeAndPlace) {
  const TerminalCaps caps = AnsiCaps(16);
  Renderer renderer(caps, true);
  TerminalModel model(25, 80);
  Page page{};
  model.Apply(renderer.Frame(page, CursorState{12, 30, true, false}));
  EXPECT_TRUE(model.cursor_visible());
  EXPECT_EQ(model.cursor_style(), 3);  // underline
  EXPECT_EQ(model.cursor_row(), 11);
  EXPECT_EQ(model.cursor_column(), 29);
  // Hidden, the shape changes; shown again, the block must still be sent.
  model.Apply(renderer.Frame(page, CursorState{12, 30, false, true}));
  EXPECT_FALSE(model.cursor_visible());
  model.Apply(renderer.Frame(page, CursorState{1, 2, true, true}));
  EXPECT_TRUE(model.cursor_visible());
  EXPECT_EQ(model.cursor_style(), 1);  // block
  EXPECT_EQ(model.cursor_column(), 1);
}

TEST(Renderer, StylesForEachKindOfTerminal) {
  struct Case {
    int colors;
    std::uint8_t attr;
    Style style;
  };
  const Case cases[] = {
      {16, 0x1f, Style{15, 4, false, false, false}},  // bright white on blue
      {16, 0x9e, Style{11, 4, false, true, false}},   // blinking yellow on blue
      {16, 0x36, Style{3, 6, false, false, false}},   // brown on cyan
      {8, 0x1f, Style{7, 4, true, false, false}},     // bright as bold
      {8, 0x08, Style{0, 0, true, false, false}},
      {0, 0x70, Style{-1, -1, false, false, true}},  // black on white: reverse
      {0, 0x30, Style{-1, -1, false, false, false}},
      {0, 0x8f, Style{-1, -1, true, true, false}},
  };
  for (const Case& c : cases) {
    const Style style = StyleFor(c.attr, AnsiCaps(c.colors));
    EXPECT_EQ(style, c.style) << c.colors << " colours, attribute " << int(c.attr);
  }
}

}  // namespace
