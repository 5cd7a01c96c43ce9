#include <algorithm>

#include "platform/diskette/diskette_box.h"
#include "replay_fixture.h"

namespace {

using apptest::ReplayTest;

TEST_F(ReplayTest, ActionsRunJustBeforeTheNextKeyInScriptOrder) {
  ASSERT_EQ(Run("Down {new A EXTRA 720K} {insert A EXTRA} {snap one} Down {eject A} "
                "{insert A MONDAY} Esc"),
            0)
      << errors.str();
  const auto events = Events();
  const auto at = [&](const std::string& e) {
    return std::find(events.begin(), events.end(), e) - events.begin();
  };
  EXPECT_LT(at("key Down"), at("snap one"));
  EXPECT_LT(at("snap one"), at("key Esc"));
  EXPECT_EQ(Count("key Down"), 2);
  platform::diskette::DisketteBox box(home / "A");
  EXPECT_EQ(box.Inserted(), "MONDAY");
  bool extra = false;
  for (const auto& d : box.List()) extra |= d.label == "EXTRA";
  EXPECT_TRUE(extra);
  EXPECT_TRUE(std::filesystem::exists(out() / "one.p1.attr"));
  EXPECT_TRUE(std::filesystem::exists(out() / "final.json"));
}

TEST_F(ReplayTest, AFailedActionIsReportedAndTheRunGoesOn) {
  EXPECT_EQ(Run("{insert A NOSUCH} {eject B} Esc"), 0);
  EXPECT_NE(errors.str().find("NOSUCH"), std::string::npos) << errors.str();
  EXPECT_NE(errors.str().find("drive B"), std::string::npos) << errors.str();
  EXPECT_EQ(Events().back(), "exit 0");
}

TEST_F(ReplayTest, TypedTextGivesOneKeyEventPerCharacter) {
  EXPECT_EQ(Run("\"a b\" Esc"), 0);
  EXPECT_EQ(Count("beep"), 3);
  EXPECT_EQ(Count("key a"), 1);
  EXPECT_EQ(Count("key Space"), 1);
  EXPECT_EQ(Count("key b"), 1);
}

}  // namespace
