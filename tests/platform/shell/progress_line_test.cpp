// SPDX-License-Identifier: MIT
#include "platform/shell/progress_line.h"

#include <gtest/gtest.h>

#include "tests/platform/shell/script_tty.h"

namespace platform::shell {
namespace {

TEST(ProgressLine, TextGroupsTheFiguresAndFitsOnOneLine) {
  struct Case {
    std::string what;
    std::uint64_t done, total;
    std::string text;
  };
  const std::string long_name(100, 'N');
  const Case cases[] = {
      {"Writing DOCS1224.L01", 123904, 1457664, "Writing DOCS1224.L01: 123,904 of 1,457,664 bytes"},
      {"Copying A.TXT", 0, 999, "Copying A.TXT: 0 of 999 bytes"},
      {"Reading X.LZH", 1000, 1000000, "Reading X.LZH: 1,000 of 1,000,000 bytes"},
      {long_name, 5, 10, long_name.substr(0, 64) + ": 5 of 10 bytes"},
  };
  for (const Case& c : cases) {
    const std::string text = ProgressLine::Text(c.what, c.done, c.total);
    EXPECT_EQ(text, c.text);
    EXPECT_LE(text.size(), 79u);
  }
}

// Each step: the clock moves on, some bytes are done; what the console shows anew.
TEST(ProgressLine, DrawsAtTheStartThenAtMostFourTimesASecondAndErasesAtTheEnd) {
  VirtualTimer timer;
  testing::ScriptTty tty;
  ProgressLine line(&tty, timer, "Writing A.L01", 40000);
  EXPECT_EQ(tty.written, "\rWriting A.L01: 0 of 40,000 bytes");
  struct Step {
    std::int64_t after;  // microseconds
    std::uint64_t bytes;
    std::string drawn;
  };
  const Step steps[] = {
      {100'000, 10000, ""},
      {149'999, 10000, ""},
      {1, 5000, "\rWriting A.L01: 25,000 of 40,000 bytes"},
      {200'000, 5000, ""},
      {50'000, 5000, "\rWriting A.L01: 35,000 of 40,000 bytes"},
      {2'000'000, 90000, "\rWriting A.L01: 40,000 of 40,000 bytes"},  // never past the whole
      {0, 0, ""},
  };
  for (const Step& step : steps) {
    tty.written.clear();
    timer.Advance(step.after);
    line.Add(step.bytes);
    EXPECT_EQ(tty.written, step.drawn) << "after " << step.after << " more microseconds";
  }
  tty.written.clear();
  line.End();
  EXPECT_EQ(tty.written, "\r" + std::string(37, ' ') + "\r");
  tty.written.clear();
  line.End();
  timer.Advance(1'000'000);
  line.Add(1);
  EXPECT_EQ(tty.written, "") << "nothing after the end";
}

// A tool's own lines go where the line stood; it comes back below them, with new figures only
// when they are due, and the whole is drawn as soon as it is done.
TEST(ProgressLine, HiddenForTheToolsLinesAndShownAgainBelowThem) {
  VirtualTimer timer;
  testing::ScriptTty tty;
  ProgressLine line(&tty, timer, "Reading A.LZH", 1000);
  const std::string erased = "\r" + std::string(31, ' ') + "\r";
  struct Step {
    std::int64_t after;  // microseconds
    std::uint64_t bytes;
    bool show;  // Show, else Hide, after the bytes
    std::string drawn;
  };
  const Step steps[] = {
      {0, 0, false, erased},
      {0, 0, false, ""},          // hidden already
      {300'000, 100, false, ""},  // counted, not drawn while hidden
      {0, 0, true, "\rReading A.LZH: 100 of 1,000 bytes"},
      {0, 0, false, "\r" + std::string(33, ' ') + "\r"},
      {100'000, 200, true, "\rReading A.LZH: 100 of 1,000 bytes"},  // as it stood
      {0, 0, true, ""},                                             // shown already
      {100'000, 0, false, "\r" + std::string(33, ' ') + "\r"},
      {50'000, 0, true, "\rReading A.LZH: 300 of 1,000 bytes"},  // a quarter second on
      {10'000, 700, true, "\rReading A.LZH: 1,000 of 1,000 bytes"},
  };
  for (const Step& step : steps) {
    tty.written.clear();
    timer.Advance(step.after);
    line.Add(step.bytes);
    if (step.show)
      line.Show();
    else
      line.Hide();
    EXPECT_EQ(tty.written, step.drawn) << "after " << step.after << " more microseconds";
  }
}

}  // namespace
}  // namespace platform::shell
