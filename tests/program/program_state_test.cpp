// SPDX-License-Identifier: MIT
#include "program/program_state.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramState, StartsWithBlankMenuSlotsAndItsVersion) {
  const program::ProgramState s;
  for (const std::string& label : s.MenuLabels) EXPECT_EQ(label, std::string(17, ' '));
  EXPECT_EQ(s.VersionText, "1.0");
}

}  // namespace
