// SPDX-License-Identifier: MIT
#include "program/light_bar_menu.h"

#include "platform/core/keys.h"
#include "tests/program/program_fixture.h"

namespace {

namespace keys = platform::keys;
using program::MenuNext;

// A three-item menu at column 20 whose every step writes to a log.
class LightBarMenuTest : public programtest::ProgramFixture {
 protected:
  LightBarMenuTest() : p(program()) { p.trap.Install(p); }

  program::MenuAction Logged(std::string name, MenuNext next) {
    return [this, name, next](program::Program&) {
      log += name + " ";
      return next;
    };
  }
  program::LightBarMenu Menu() {
    return {.draw = [this](program::Program&) { log += "draw "; },
            .column = 20,
            .items = {{" one ", Logged("one", MenuNext::kStay)},
                      {" two ", Logged("two", MenuNext::kRedraw)},
                      {"three", Logged("three", MenuNext::kLeave)}},
            .escape = Logged("esc", MenuNext::kLeave),
            .help_topic = 0,
            .after_help = {},
            .other_key = [this](program::Program&) { log += "other "; }};
  }
  void Run(const program::LightBarMenu& menu, std::vector<std::string> script) {
    log.clear();
    keys.assign(script.begin(), script.end());
    program::RunLightBarMenu(p, menu);
  }

  program::Program& p;
  std::string log;
};

TEST_F(LightBarMenuTest, KeysRunTheItemUnderTheBarAndTheActionSaysWhatFollows) {
  const std::string up = keys::Extended(keys::kUp), down = keys::Extended(keys::kDown),
                    f1 = keys::Extended(keys::kF1);
  struct Case {
    std::vector<std::string> script;
    std::string log;
  };
  for (const Case& c : {
           Case{{keys::kEnter, keys::kEsc}, "draw one esc "},
           Case{{down, keys::kEnter, keys::kEsc}, "draw two draw esc "},
           Case{{up, keys::kEnter}, "draw three "},
           Case{{down, down, down, keys::kEnter, keys::kEsc}, "draw one esc "},
           Case{{"x", f1, keys::kEsc}, "draw other other esc "},
       }) {
    Run(Menu(), c.script);
    EXPECT_EQ(log, c.log) << c.log;
  }
  EXPECT_EQ(p.state.MenuCount, 3);
  EXPECT_EQ(p.state.MenuLabels[3], "");
  EXPECT_EQ(At(0, 11, 20).attr, platform::Attribute(0, 7));
}

TEST_F(LightBarMenuTest, DoneFlagEndsTheLoopAndMissingStepsHaveTheirDefaults) {
  program::LightBarMenu menu = Menu();
  menu.items[0].action = [this](program::Program& p) {
    log += "done ";
    p.state.DoneFlag = 1;
    return MenuNext::kStay;
  };
  Run(menu, {keys::kEnter});
  EXPECT_EQ(log, "draw done ");

  // No Esc step and an item without an action: both leave.
  menu.escape = nullptr;
  menu.items[0].action = nullptr;
  Run(menu, {keys::kEsc});
  EXPECT_EQ(log, "draw ");
  Run(menu, {keys::kEnter});
  EXPECT_EQ(log, "draw ");
}

TEST_F(LightBarMenuTest, TheRowOfAnEmptySlotIsBlankedAsWideAsTheLabels) {
  console.SetColor(15, 1);
  console.Locate(14, 18);
  console.PrintText("xxxxxxxxxx");
  Run(Menu(), {keys::kEsc});
  EXPECT_EQ(Text(0, 14, 18, 10), "xx     xxx");
  EXPECT_EQ(At(0, 14, 20).attr, platform::Attribute(0, 3));
  EXPECT_EQ(console.Foreground(), 0);
  EXPECT_EQ(console.Background(), 3);
}

TEST_F(LightBarMenuTest, F1ShowsTheMenusHelpTopicThenItsAfterHelpStep) {
  program::LightBarMenu menu = Menu();
  menu.help_topic = 2;
  menu.after_help = [this](program::Program&) { log += "after "; };
  Run(menu, {keys::Extended(keys::kF1), "x", keys::kEsc});
  EXPECT_EQ(log, "draw after esc ");
  EXPECT_EQ(p.state.HelpTopic, 2);
  EXPECT_EQ(console.VisiblePage(), 0);
}

}  // namespace
