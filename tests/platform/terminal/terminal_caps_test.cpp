// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_caps.h"

#include <gtest/gtest.h>

namespace {

using platform::terminal::LoadTerminalCaps;

TEST(TerminalCaps, TheEnvironmentSetsColourAndRefusesATerminalThatCannotMoveItsCursor) {
  struct Case {
    const char* term;
    const char* no_color;
    bool refused;
    std::size_t foregrounds;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, false, 16},
      {"xterm-256color", "1", false, 0},  // NO_COLOR set: no colour at all
      {"xterm-256color", "", false, 16},  // set but empty: as if not set
      {"vt100", nullptr, false, 0},
      {"no-such-terminal", nullptr, false, 8},  // the ANSI set
      {"dumb", nullptr, true, 0},
  };
  for (const Case& c : cases) {
    const auto caps = LoadTerminalCaps(c.term, c.no_color);
    ASSERT_EQ(!caps, c.refused) << c.term;
    if (c.refused) {
      EXPECT_NE(caps.refusal().find("TERM=dumb"), std::string::npos) << caps.refusal();
      continue;
    }
    EXPECT_EQ(caps->foregrounds.size(), c.foregrounds)
        << c.term << (c.no_color ? " with NO_COLOR" : "");
    EXPECT_EQ(caps->backgrounds.empty(), c.foregrounds == 0) << c.term;
  }
}

}  // namespace
