// SPDX-License-Identifier: MIT
#include <algorithm>
#include <functional>

#include "platform/diskette/diskette_box.h"
#include "tests/e2e/replay_harness.h"
#include "tests/platform/diskette/diskette_files.h"

namespace {

using e2e::ReplayTest;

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
  platform::diskette::DisketteBox box(home / "A", platform::testing::TestStore());
  EXPECT_EQ(box.Inserted(), "MONDAY");
  bool extra = false;
  for (const auto& d : box.List()) extra |= d.label == "EXTRA";
  EXPECT_TRUE(extra);
  EXPECT_TRUE(std::filesystem::exists(out() / "one.p1.attr"));
  EXPECT_TRUE(std::filesystem::exists(out() / "final.json"));
}

TEST_F(ReplayTest, AFailedActionEndsTheRunAsAScriptError) {
  for (const char* action : {"{insert A NOPE}", "{eject Q}", "{eject B}", "{insert AB MONDAY}",
                             "{new A MONDAY 720K}", "{new A EXTRA 99K}"}) {
    EXPECT_EQ(Run(std::string("Down ") + action + " Esc"), app::replay::kScriptFailed) << action;
    EXPECT_NE(errors.str().find(action), std::string::npos) << errors.str();
    const auto events = Events();
    EXPECT_EQ(events.back(), "exit 64") << action;
    EXPECT_EQ(Count("key Esc"), 0) << "the key after the action was typed: " << action;
  }
}

TEST_F(ReplayTest, ALinkAmongTheOutputFilesIsAScriptErrorAndNothingIsWritten) {
  namespace fs = std::filesystem;
  const fs::path outside = home / "outside";
  const auto symlink = [&](const fs::path& at) { fs::create_symlink(outside / at.filename(), at); };
  const auto dangling = [&](const fs::path& at) { fs::create_symlink(outside / "missing", at); };
  const auto hard = [&](const fs::path& at) { fs::create_hard_link(outside / at.filename(), at); };
  const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> cases{
      {"events.log", symlink},
      {"final.txt", symlink},
      {"one.p2.attr", hard},
      {"one.json", dangling}};
  for (const auto& [name, make_link] : cases) {
    fs::remove_all(out());
    fs::remove_all(outside);
    fs::create_directories(out());
    fs::create_directories(outside);
    std::ofstream(outside / name) << "keep";
    make_link(out() / name);
    EXPECT_THROW(Run("{snap one} Esc"), app::replay::ScriptError) << name;
    EXPECT_EQ(Slurp(outside / name), "keep") << name;
    EXPECT_FALSE(fs::exists(outside / "missing")) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(out()), fs::directory_iterator()), 1) << name;
  }
}

TEST_F(ReplayTest, TypedTextGivesOneKeyEventPerCharacter) {
  EXPECT_EQ(Run("\"a b\" Esc"), 0);
  EXPECT_EQ(Count("beep"), 3);
  EXPECT_EQ(Count("key a"), 1);
  EXPECT_EQ(Count("key Space"), 1);
  EXPECT_EQ(Count("key b"), 1);
}

}  // namespace
