// SPDX-License-Identifier: MIT
#include "platform/shell/exit_codes.h"

#include <gtest/gtest.h>

namespace platform::shell::exitcode {
namespace {

// Counts of files left out run from 1 to 200, where 200 stands for that many or more; the
// codes above it say other things.
TEST(ExitCodes, CountsOfFilesStopAtTwoHundred) {
  const struct {
    int files;
    int code;
    bool count;  // whether the code, read back, is a count
  } cases[] = {
      {0, kDone, false}, {1, 1, true}, {199, 199, true}, {200, 200, true}, {201, 200, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Counted(c.files), c.code) << c.files;
    EXPECT_EQ(IsCount(c.code), c.count) << c.code;
  }
  for (const int code : {kUsage, kDamaged, kNothingFound, kFailed, -1})
    EXPECT_FALSE(IsCount(code)) << code;
}

}  // namespace
}  // namespace platform::shell::exitcode
