// SPDX-License-Identifier: MIT
#include "platform/core/outcome.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(Outcome, HoldsTheValueOrTheWordsOfTheRefusal) {
  const Outcome<std::string> done = std::string("A:\\PART.L01");
  ASSERT_TRUE(done);
  EXPECT_EQ(*done, "A:\\PART.L01");
  EXPECT_EQ(done->size(), 11u);
  EXPECT_EQ(done.refusal(), "");

  const Outcome<std::string> refused = Refusal{"PART.L02 is damaged"};
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.refusal(), "PART.L02 is damaged");
  EXPECT_THROW(static_cast<void>(*refused), std::bad_variant_access);
}

TEST(Outcome, AStepWithoutAValueIsDoneUntilARefusalTakesItsPlace) {
  Outcome<> step;
  EXPECT_TRUE(step);
  step = Refusal{"Not ready"};
  EXPECT_FALSE(step);
  EXPECT_EQ(step.refusal(), "Not ready");
}

}  // namespace
}  // namespace platform
