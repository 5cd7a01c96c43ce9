// SPDX-License-Identifier: MIT
#include "platform/screen/screen_tty.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/core/keys.h"
#include "platform/replay/headless_console.h"

namespace {

using platform::CellIndex;

class ScreenTtyTest : public ::testing::Test {
 protected:
  ScreenTtyTest() {
    device.SetEventSink([this](std::string_view event) { events.emplace_back(event); });
    device.SetKeySource([this]() -> std::optional<std::string> {
      if (keys.empty()) return std::nullopt;
      seen_visible.push_back(screen().cursor_visible());
      std::string key = keys.front();
      keys.pop_front();
      return key;
    });
  }

  platform::Screen& screen() { return device.screen(); }
  std::string Row(int page, int row, int from = 1, int count = 10) {
    std::string text;
    for (int column = from; column < from + count; ++column)
      text += static_cast<char>(screen().page(page)[CellIndex(row, column)].ch);
    return text;
  }

  platform::HeadlessConsole device;
  platform::Tty& tty = device.tty();
  std::deque<std::string> keys;
  std::vector<std::string> events;
  std::vector<bool> seen_visible;
};

TEST_F(ScreenTtyTest, GlyphsAreCellsAndNoneActs) {
  tty.WriteGlyphs("a\r\nb\b\t\a\x1b");
  EXPECT_EQ(Row(0, 1, 1, 8), "a\r\nb\b\t\a\x1b");
  EXPECT_EQ(screen().row(), 1);
  EXPECT_EQ(screen().column(), 9);
  EXPECT_TRUE(events.empty());
}

TEST_F(ScreenTtyTest, ControlCharactersActAsOnATeletype) {
  screen().SetColors(14, 0);
  tty.Write("abc\rX\nY\bZ\tT\a");
  EXPECT_EQ(Row(0, 1), "Xbc       ");
  EXPECT_EQ(Row(0, 2), " Z      T ");  // LF keeps the column; BS steps back; TAB to column 9
  EXPECT_EQ(screen().page(0)[CellIndex(1, 1)].attr, 0x0e);
  EXPECT_EQ(events, std::vector<std::string>{"beep"});
  EXPECT_EQ(screen().column(), 10);
}

TEST_F(ScreenTtyTest, WritesThePageThatIsActive) {
  screen().SetPages(2, 0);
  tty.Write("dir");
  EXPECT_EQ(Row(2, 1, 1, 3), "dir");
  EXPECT_EQ(Row(0, 1, 1, 3), "   ");
}

TEST_F(ScreenTtyTest, ScrollsPastTheLastRow) {
  tty.Write("top");
  screen().MoveCursor(25, 1);
  tty.Write("last\r\nnext");
  EXPECT_EQ(Row(0, 24, 1, 4), "last");
  EXPECT_EQ(Row(0, 25, 1, 4), "next");
  EXPECT_EQ(Row(0, 1, 1, 3), "   ");  // "top" scrolled away

  screen().MoveCursor(25, 1);
  tty.Write(std::string(80, '=') + "+");  // wraps past the last column
  EXPECT_EQ(Row(0, 24, 79, 2), "==");
  EXPECT_EQ(Row(0, 25, 1, 2), "+ ");
  EXPECT_EQ(Row(0, 23, 1, 4), "last");  // one scroll only
}

TEST_F(ScreenTtyTest, ReadLineEchoesAndEditsWithTheCursorShown) {
  keys = {"d", "x", "\b", "i", platform::keys::Extended(platform::keys::kUp), "r", "\r"};
  screen().MoveCursor(3, 5);
  EXPECT_EQ(tty.ReadLine(), "dir");
  EXPECT_EQ(Row(0, 3, 5, 4), "dir ");
  EXPECT_EQ(screen().row(), 4);
  EXPECT_EQ(screen().column(), 1);
  EXPECT_EQ(seen_visible, std::vector<bool>(7, true));
  EXPECT_FALSE(screen().cursor_visible());  // as it was before
}

TEST_F(ScreenTtyTest, ReadLineKeepsToItsLimit) {
  keys = {"a", "b", "c", "\r"};
  EXPECT_EQ(tty.ReadLine(2), "ab");
  EXPECT_EQ(Row(0, 1, 1, 3), "ab ");
}

TEST_F(ScreenTtyTest, ReadKeyWaitsAndFailsWhenTheScriptRunsOut) {
  keys = {"y"};
  EXPECT_EQ(tty.ReadKey(), "y");
  EXPECT_EQ(Row(0, 1, 1, 1), " ");  // not echoed
  EXPECT_THROW(tty.ReadKey(), platform::ScriptExhausted);
}

}  // namespace
