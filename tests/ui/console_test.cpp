// SPDX-License-Identifier: MIT
#include "ui/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/keys.h"
#include "platform/replay/headless_console.h"
#include "tests/support/error_of.h"
#include "tests/ui/headless_fixture.h"

namespace {

using platform::Cell;
using platform::CellIndex;
constexpr auto* ErrorOf = &platform::testing::ErrorOf<platform::RunTimeError>;

using ConsoleTest = uitest::HeadlessTest;

TEST_F(ConsoleTest, AttributeFollowsForegroundAndBackground) {
  struct Case {
    int fg, bg;
    std::uint8_t attr;
  };
  // 15 and 7 are the same background; 16..31 blink; 8 shows as black.
  for (const Case c : {Case{0, 15, 0x70}, Case{0, 7, 0x70}, Case{16, 1, 0x90}, Case{31, 1, 0x9f},
                       Case{15, 8, 0x0f}, Case{14, 3, 0x3e}}) {
    console.SetColor(c.fg, c.bg);
    console.Locate(1, 1);
    console.PrintText("A");
    EXPECT_EQ(At(0, 1, 1), (Cell{'A', c.attr})) << c.fg << " on " << c.bg;
  }
}

TEST_F(ConsoleTest, SetColorWithoutBackgroundKeepsIt) {
  console.SetColor(15, 5);
  console.SetColor(16);
  EXPECT_EQ(console.Foreground(), 16);
  EXPECT_EQ(console.Background(), 5);
  console.PrintText("x");
  EXPECT_EQ(At(0, 1, 1).attr, 0xd0);
}

TEST_F(ConsoleTest, OutOfRangeValuesRaiseIllegalFunctionCall) {
  const std::vector<std::function<void()>> calls = {
      [&] { console.SetColor(32); },
      [&] { console.SetColor(-1); },
      [&] { console.SetColor(0, 16); },
      [&] { console.SetColor(0, -1); },
      [&] { console.Locate(0, 1); },
      [&] { console.Locate(26, 1); },
      [&] { console.Locate(1, 0); },
      [&] { console.Locate(1, 81); },
      [&] { console.Locate(1, 1, 2); },
      [&] { console.SetPages(3, 0); },
      [&] { console.SetPages(0, -1); },
      [&] { console.SetCursorShape(0, 8); },
      [&] { console.PrintBlanks(-1); },
      [&] { console.VisibleAttribute(26, 1); },
      [&] { console.ScrollUp(5, 1, 4, 2, 1, 0); },
      [&] { console.WriteCells(0, 25, 80, std::vector<Cell>(2)); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(ErrorOf(calls[i]), platform::rterr::kIllegalFunctionCall) << "call " << i;
  EXPECT_EQ(console.Foreground(), 7);
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.ActivePage(), 0);
}

TEST_F(ConsoleTest, OutputToHiddenPageLeavesVisiblePage) {
  console.SetColor(15, 1);
  console.ClearScreen();
  const platform::Page before = device.screen().VisiblePage();

  console.SetPages(1, 0);
  console.SetColor(0, 3);
  console.ClearScreen();
  console.Locate(10, 10);
  console.PrintLine("hidden");
  EXPECT_EQ(device.screen().VisiblePage(), before);
  EXPECT_EQ(At(1, 10, 10), (Cell{'h', 0x30}));

  console.SetPages(1, 1);
  EXPECT_EQ(console.VisibleAttribute(10, 10), 0x30);
  console.SetPages(0, 0);
  EXPECT_EQ(device.screen().VisiblePage(), before);
}

TEST_F(ConsoleTest, PrintingMovesTheCursor) {
  console.Locate(3, 78);
  console.PrintText("abcd");  // passes column 80 and goes on at the next row
  EXPECT_EQ(At(0, 3, 80).ch, 'c');
  EXPECT_EQ(At(0, 4, 1).ch, 'd');
  EXPECT_EQ(console.CursorRow(), 4);
  EXPECT_EQ(console.CursorColumn(), 2);

  console.PrintBlanks(3);
  EXPECT_EQ(console.CursorColumn(), 5);
  console.PrintLine("x");
  EXPECT_EQ(console.CursorRow(), 5);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ConsoleTest, LineEndOnLastRowScrollsActivePage) {
  console.Locate(2, 1);
  console.PrintText("second");
  console.SetColor(14, 1);
  console.Locate(25, 1);
  console.PrintLine("last");
  EXPECT_EQ(At(0, 1, 1).ch, 's');
  EXPECT_EQ(At(0, 24, 1).ch, 'l');
  EXPECT_EQ(At(0, 25, 1), (Cell{' ', 0x1e}));
  EXPECT_EQ(console.CursorRow(), 25);
}

TEST_F(ConsoleTest, ClearScreenFillsActivePageAndHomesCursor) {
  console.Locate(7, 7);
  console.SetColor(15, 1);
  console.ClearScreen();
  for (const Cell& cell : device.screen().page(0)) ASSERT_EQ(cell, (Cell{' ', 0x1f}));
  EXPECT_EQ(At(1, 1, 1), Cell{});
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ConsoleTest, CursorVisibilityAndShape) {
  console.Locate(5, 6, 1);
  EXPECT_TRUE(device.screen().cursor_visible());
  console.SetCursorShape(0, 7);
  console.Locate(5, 7);  // keeps the visibility
  EXPECT_TRUE(device.screen().cursor_visible());
  EXPECT_EQ(device.screen().cursor_start(), 0);
  EXPECT_EQ(device.screen().cursor_stop(), 7);
  console.Locate(5, 7, 0);
  EXPECT_FALSE(device.screen().cursor_visible());
}

TEST_F(ConsoleTest, WriteCellsLeavesCursorAndColoursAlone) {
  console.SetColor(2, 0);
  console.Locate(4, 4);
  const std::vector<Cell> cells = {{0xC9, 0x30}, {0xCD, 0x30}};
  console.WriteCells(2, 25, 79, cells);
  EXPECT_EQ(At(2, 25, 79), cells[0]);
  EXPECT_EQ(At(2, 25, 80), cells[1]);
  EXPECT_EQ(At(0, 25, 79), Cell{});
  EXPECT_EQ(console.CursorRow(), 4);
  EXPECT_EQ(console.CursorColumn(), 4);
  EXPECT_EQ(console.Foreground(), 2);
}

TEST_F(ConsoleTest, ScrollsWorkOnTheVisiblePage) {
  for (int row = 8; row <= 22; ++row) {
    console.Locate(row, 61);
    console.PrintText(std::string(1, static_cast<char>('a' + row - 8)));
  }
  console.ScrollUp(61, 8, 73, 22, 1, 0x0f);
  EXPECT_EQ(At(0, 8, 61).ch, 'b');
  EXPECT_EQ(At(0, 21, 61).ch, 'o');
  EXPECT_EQ(At(0, 22, 61), (Cell{' ', 0x0f}));
  console.ScrollDown(61, 8, 73, 22, 1, 0x70);
  EXPECT_EQ(At(0, 8, 61), (Cell{' ', 0x70}));
  EXPECT_EQ(At(0, 9, 61).ch, 'b');
  EXPECT_EQ(At(0, 22, 61).ch, 'o');
}

TEST_F(ConsoleTest, ReadKeyNeverWaits) {
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_EQ(device.virtual_timer().NowMicros(), 0);
  keys = {"a", platform::keys::Extended(platform::keys::kF1)};
  EXPECT_EQ(console.ReadKey(), "");  // the script had already run out
  EXPECT_EQ(keys.size(), 2u);        // and is not asked again
}

TEST_F(ConsoleTest, ReadKeyAndWaitKeyHandOutScriptKeysInOrder) {
  keys = {"a", platform::keys::Extended(platform::keys::kF1), "\r"};
  EXPECT_EQ(console.ReadKey(), "a");
  EXPECT_EQ(console.WaitKey(), platform::keys::Extended(platform::keys::kF1));
  EXPECT_EQ(console.WaitKey(), "\r");
  EXPECT_THROW(console.WaitKey(), platform::ScriptExhausted);
  EXPECT_EQ(events, (std::vector<std::string>{"key a", "key F1", "key Enter"}));
}

TEST_F(ConsoleTest, TonesQueueAndSilenceCutsShort) {
  const std::int64_t tick = platform::TicksToMicros(1);
  EXPECT_EQ(tick, 54945);
  auto& timer = device.virtual_timer();
  console.PlayTone(261, 1);
  EXPECT_EQ(timer.NowMicros(), 0);  // returns at once
  console.PlayTone(130, 1);
  EXPECT_EQ(timer.NowMicros(), tick);  // waited for the first tone
  EXPECT_TRUE(device.speaker().Sounding());
  console.PlayTone(0, 2);
  EXPECT_EQ(timer.NowMicros(), tick);  // silence returns at once
  EXPECT_FALSE(device.speaker().Sounding());
  console.PlayTone(440, 0.5);
  EXPECT_EQ(timer.NowMicros(), tick);  // nothing left to wait for
  console.Beep();
  EXPECT_EQ(events, (std::vector<std::string>{"tone 261 1", "tone 130 1", "tone 0 2",
                                              "tone 440 0.5", "beep"}));
}

TEST_F(ConsoleTest, PauseWaitsOnTheMachineClock) {
  console.Pause(1500);
  console.Pause(500);
  EXPECT_EQ(device.virtual_timer().NowMicros(), 2000);
}

// Records what a terminal would have been shown at each Present.
class PresentRecorder final : public platform::ConsoleDevice {
 public:
  platform::Screen& screen() override { return inner.screen(); }
  platform::Keyboard& keyboard() override { return inner.keyboard(); }
  platform::Speaker& speaker() override { return inner.speaker(); }
  platform::Timer& timer() override { return inner.timer(); }
  platform::Tty& tty() override { return inner.tty(); }
  void Present() override { shown.push_back(inner.screen().VisiblePage()); }
  void SetPanelHandler(platform::PanelHandler) override {}

  platform::HeadlessConsole inner;
  std::vector<platform::Page> shown;
};

TEST(ConsolePresenting, OutputShowsBeforeALongStep) {
  PresentRecorder device;
  ui::Console console(device);
  console.Locate(12, 30);
  console.PrintText("Working....");
  ASSERT_FALSE(device.shown.empty());
  EXPECT_EQ(device.shown.back()[CellIndex(12, 30)].ch, 'W');
  EXPECT_EQ(device.shown.back()[CellIndex(12, 40)].ch, '.');

  const std::vector<Cell> cells = {{'#', 0x4f}};
  console.WriteCells(0, 1, 1, cells);
  EXPECT_EQ(device.shown.back()[0], cells[0]);
  console.ScrollUp(1, 1, 80, 25, 1, 0x07);
  EXPECT_EQ(device.shown.back()[CellIndex(11, 30)].ch, 'W');
}

}  // namespace
