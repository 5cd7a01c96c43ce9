// SPDX-License-Identifier: MIT
#include "platform/dos/critical_question.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::dos {
namespace {

// What the handler sees while it is asked is gone once it has answered, whichever way it
// answered (an Abort leaves as an exception), and every answer is counted.
TEST(CriticalQuestionTest, WhatIsShownLastsAsLongAsTheQuestion) {
  struct Case {
    CriticalAnswer answer;
    bool aborts;
  };
  for (const Case& c : {Case{CriticalAnswer::kRetry, false}, Case{CriticalAnswer::kFail, false},
                        Case{CriticalAnswer::kAbort, true}}) {
    CriticalQuestion question;
    std::string seen;
    question.SetHandler([&](char letter, bool writing) {
      seen = std::string{letter} + (writing ? " writing " : " reading ") +
             question.Awaited(letter).value_or("-") + "/" +
             question.FaultText(letter).value_or("-");
      if (c.aborts) throw AbortProgram{};
      return c.answer;
    });
    std::optional<CriticalAnswer> answer;
    try {
      answer = question.Ask('A', true, "MONDAY", "Not ready");
    } catch (const AbortProgram&) {
    }
    EXPECT_EQ(seen, "A writing MONDAY/Not ready");
    EXPECT_EQ(answer, c.aborts ? std::nullopt : std::optional(c.answer));
    EXPECT_FALSE(question.Awaited('A'));
    EXPECT_FALSE(question.FaultText('A'));
    EXPECT_EQ(question.Answered(), 1u);
  }
}

// A caller that looked at its drive before another question was answered asks nothing: it
// looks again, since the user may have put the medium in meanwhile.
TEST(CriticalQuestionTest, AQuestionAnsweredSinceTheLookIsNotAskedAgain) {
  CriticalQuestion question;
  int asked = 0;
  question.SetHandler([&](char, bool) {
    ++asked;
    return CriticalAnswer::kRetry;
  });
  const std::uint64_t looked = question.Answered();
  EXPECT_EQ(question.Ask('A', false, std::nullopt, std::nullopt, looked), CriticalAnswer::kRetry);
  EXPECT_EQ(question.Ask('A', false, std::nullopt, std::nullopt, looked), std::nullopt);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(question.AskAboutFault('A', MediumFault::kWriteProtect, true));
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace platform::dos
