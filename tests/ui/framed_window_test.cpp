// SPDX-License-Identifier: MIT
#include "ui/framed_window.h"

#include "tests/ui/headless_fixture.h"

namespace {

using platform::Attribute;
using ui::WindowRect;
using ui::WindowSpec;

class FramedWindowTest : public uitest::HeadlessTest {};

WindowSpec Spec(int left, int top, int right, int bottom, int style, int mode) {
  WindowSpec spec;
  spec.left = left;
  spec.top = top;
  spec.right = right;
  spec.bottom = bottom;
  spec.style = style;
  spec.mode = mode;
  spec.foreground = 15;
  spec.background = 5;
  return spec;
}

TEST(WindowFrames, ExplosionGrowsFromTheCentreToTheFinalWindow) {
  struct Case {
    const char* name;
    WindowSpec spec;
    std::size_t frames;
  };
  for (const Case& c : {Case{"status box", Spec(3, 21, 17, 21, 1, 1), 3},
                        Case{"splash window", Spec(17, 8, 63, 16, 1, 3), 8},
                        Case{"help window", Spec(10, 4, 70, 20, 1, 1), 10},
                        Case{"one cell", Spec(5, 5, 5, 5, 1, 1), 1},
                        Case{"no explode bit", Spec(17, 8, 63, 16, 1, 2), 1}}) {
    const auto frames = ui::WindowFrames(c.spec);
    ASSERT_EQ(frames.size(), c.frames) << c.name;
    EXPECT_EQ(frames.back(), (WindowRect{c.spec.left, c.spec.top, c.spec.right, c.spec.bottom}))
        << c.name;
  }
  EXPECT_EQ(ui::WindowFrames(Spec(3, 21, 17, 21, 1, 1)),
            (std::vector<WindowRect>{{7, 21, 13, 21}, {4, 21, 16, 21}, {3, 21, 17, 21}}));
  // Rows grow one a step, columns three, each stopping at its final value.
  const auto splash = ui::WindowFrames(Spec(17, 8, 63, 16, 1, 3));
  EXPECT_EQ(splash[0], (WindowRect{37, 11, 43, 13}));
  EXPECT_EQ(splash[3], (WindowRect{28, 8, 52, 16}));
}

TEST(WindowFrames, AReversedRectangleStillEnds) {
  EXPECT_EQ(ui::WindowFrames(Spec(20, 10, 10, 5, 1, 1)).back(), (WindowRect{20, 10, 10, 5}));
}

TEST_F(FramedWindowTest, FrameStylesAndTheInnerArea) {
  struct Case {
    int style;
    const char* corners_and_lines;  // top-left, line, top-right, side, bottom-left, bottom-right
  };
  for (const Case& c : {Case{0, "      "}, Case{1, "┌─┐│└┘"}, Case{2, "╔═╗║╚╝"}, Case{3, "╓─╖║╙╜"},
                        Case{4, "╒═╕│╘╛"}, Case{255, "╒═╕│╘╛"}}) {
    const std::string want = Cp437(c.corners_and_lines);
    ui::FramedWindow(console, Spec(10, 5, 14, 7, c.style, 0));
    const std::string got{static_cast<char>(At(0, 4, 9).ch),  static_cast<char>(At(0, 4, 12).ch),
                          static_cast<char>(At(0, 4, 15).ch), static_cast<char>(At(0, 6, 9).ch),
                          static_cast<char>(At(0, 8, 9).ch),  static_cast<char>(At(0, 8, 15).ch)};
    EXPECT_EQ(got, want) << "style " << c.style;
    EXPECT_EQ(Text(0, 6, 10, 5), "     ") << "style " << c.style;
    for (int row = 4; row <= 8; ++row)
      for (int col = 9; col <= 15; ++col)
        ASSERT_EQ(At(0, row, col).attr, Attribute(15, 5)) << row << "," << col;
  }
}

TEST_F(FramedWindowTest, TitleIsLeftAlignedInBracketsOnlyWhenItFits) {
  WindowSpec spec = Spec(17, 8, 63, 16, 1, 0);
  spec.title = " Daily Floppy Backup ";
  ui::FramedWindow(console, spec);
  EXPECT_EQ(At(0, 7, 16).ch, 218);
  EXPECT_EQ(At(0, 7, 17).ch, '[');
  EXPECT_EQ(Text(0, 7, 18, 21), " Daily Floppy Backup ");
  EXPECT_EQ(At(0, 7, 39).ch, ']');
  EXPECT_EQ(At(0, 7, 40).ch, 196);

  // Inner width 5: a title of 3 needs 5 cells with its brackets and is left out, never cut.
  spec = Spec(30, 20, 34, 21, 0, 0);
  spec.title = "abc";
  ui::FramedWindow(console, spec);
  EXPECT_EQ(Text(0, 19, 29, 7), "       ");
  spec.title = "ab";  // style 0 still shows a title that fits
  ui::FramedWindow(console, spec);
  EXPECT_EQ(Text(0, 19, 29, 7), " [ab]  ");
}

TEST_F(FramedWindowTest, TitleShowsFromTheFirstFrameWideEnough) {
  WindowSpec spec = Spec(10, 5, 40, 5, 1, 1);  // frames of inner width 7, 13, 19, 25, 31
  spec.title = "Twelve chars";
  spec.page = 1;
  std::vector<bool> shown;
  for (const WindowRect& r : ui::WindowFrames(spec)) {
    WindowSpec one = spec;
    one.left = r.left;
    one.right = r.right;
    one.mode = 0;
    device.screen().page(1).fill({});
    ui::FramedWindow(console, one);
    shown.push_back(At(1, 4, r.left).ch == '[');
  }
  EXPECT_EQ(shown, (std::vector<bool>{false, false, true, true, true}));
}

TEST_F(FramedWindowTest, ShadowFallsLeftAndBelowNeverBlinking) {
  WindowSpec spec = Spec(10, 5, 14, 7, 1, 2);
  spec.foreground = 30;  // blinking yellow: the window blinks, its shadow does not
  ui::FramedWindow(console, spec);
  const std::uint8_t window = Attribute(30, 5), shadow = 14;
  EXPECT_EQ(At(0, 4, 9).attr, window);
  EXPECT_EQ(At(0, 4, 7).attr, Attribute(7, 0)) << "no shadow beside the top border";
  for (int row = 5; row <= 8; ++row) {
    EXPECT_EQ(At(0, row, 7).attr, shadow) << row;
    EXPECT_EQ(At(0, row, 8).attr, shadow) << row;
  }
  for (int col = 7; col <= 13; ++col) EXPECT_EQ(At(0, 9, col).attr, shadow) << col;
  EXPECT_EQ(At(0, 9, 14).attr, Attribute(7, 0)) << "the bottom shadow ends at column right - 1";
  EXPECT_EQ(At(0, 9, 7).ch, ' ');
}

TEST_F(FramedWindowTest, HiddenPageLeavesScreenCursorAndColoursAlone) {
  console.SetColor(14, 1);
  console.Locate(3, 4, 1);
  const platform::Page visible = device.screen().VisiblePage();
  WindowSpec spec = Spec(10, 5, 30, 12, 1, 3);
  spec.page = 2;
  ui::FramedWindow(console, spec);
  EXPECT_EQ(device.screen().VisiblePage(), visible);
  EXPECT_EQ(At(2, 4, 9).ch, 218);
  EXPECT_EQ(console.CursorRow(), 3);
  EXPECT_EQ(console.CursorColumn(), 4);
  EXPECT_EQ(console.Foreground(), 14);
  EXPECT_EQ(console.Background(), 1);
}

TEST_F(FramedWindowTest, EachCellWrittenTakesSixtyFourMicroseconds) {
  const std::int64_t start = device.virtual_timer().NowMicros();
  ui::FramedWindow(console, Spec(3, 21, 17, 21, 1, 1));
  // Three frames of three rows: 9, 15 and 17 cells wide.
  EXPECT_EQ(device.virtual_timer().NowMicros() - start, (9 + 15 + 17) * 3 * 64);
}

TEST_F(FramedWindowTest, CellsOffTheScreenAreLeftOut) {
  ui::FramedWindow(console, Spec(1, 1, 80, 25, 1, 2));
  EXPECT_EQ(At(0, 1, 1), (platform::Cell{' ', Attribute(15, 5)}));
  EXPECT_EQ(At(0, 25, 80), (platform::Cell{' ', Attribute(15, 5)}));
}

}  // namespace
