// SPDX-License-Identifier: MIT
// The one-key questions: only the letters asked for answer, in either case, and the answer is
// written upper-case.
#include "platform/shell/ask_letter.h"

#include <gtest/gtest.h>

#include "tests/platform/shell/script_tty.h"

namespace platform::shell {
namespace {

TEST(AskLetter, OnlyAnAskedLetterAnswersAndIsWrittenUpperCase) {
  const struct {
    const char* letters;
    const char* typed;
    char answer;
  } cases[] = {{"YN", "n", 'N'}, {"YN", "xY", 'Y'}, {"YNA", "\rqa", 'A'}, {"YN", " \x1by", 'Y'}};
  for (const auto& c : cases) {
    testing::ScriptTty tty;
    tty.Type(c.typed);
    EXPECT_EQ(AskLetter(tty, c.letters), c.answer) << c.typed;
    EXPECT_EQ(tty.written, std::string(1, c.answer) + "\r\n") << c.typed;
    EXPECT_TRUE(tty.Finished()) << c.typed;
  }
  testing::ScriptTty extended;
  extended.Then(nullptr, std::string("\0y", 2));  // an extended key whose scan code is 'y'
  extended.Type("n");
  EXPECT_EQ(AskLetter(extended, "YN"), 'N');
}

}  // namespace
}  // namespace platform::shell
