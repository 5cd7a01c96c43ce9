// SPDX-License-Identifier: MIT
#include "app/main_menu.h"

#include "platform/core/keys.h"
#include "tests/program/program_fixture.h"

namespace {

class MainMenuTest : public programtest::ProgramFixture {
 protected:
  MainMenuTest() : p(program()) { p.trap.Install(p); }
  program::Program& p;
};

TEST_F(MainMenuTest, OperationsLeaveNoAbortBehind) {
  namespace keys = platform::keys;
  const std::vector<std::vector<std::string>> scripts = {
      {keys::kEnter, keys::kEsc},
      {keys::Extended(keys::kDown), keys::kEnter, keys::kEsc, keys::kEsc}};
  for (const auto& script : scripts) {
    p.state.AbortFlag = 1;
    this->keys.assign(script.begin(), script.end());
    app::RunMainMenu(p);
    EXPECT_EQ(p.state.AbortFlag, 0);
    EXPECT_EQ(p.state.MenuRow, 1);
  }
}

}  // namespace
