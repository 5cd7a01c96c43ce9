// SPDX-License-Identifier: MIT
#include "program/light_bar_menu.h"

#include "platform/core/keys.h"
#include "program/menu.h"
#include "program/palette.h"
#include "program/prompts.h"
#include "program/splash.h"

namespace program {
namespace {

namespace keys = platform::keys;

constexpr int kFirstItemRow = 11;

MenuNext Run(Program& program, const MenuAction& action) {
  return action ? action(program) : MenuNext::kLeave;
}

void Run(Program& program, const MenuStep& step) {
  if (step) step(program);
}

MenuNext OnKey(Program& program, const LightBarMenu& menu) {
  const std::string& key = program.state.LastKey;
  if (keys::IsExtended(key, keys::kUp)) {
    MenuUp(program);
  } else if (keys::IsExtended(key, keys::kDown)) {
    MenuDown(program);
  } else if (key == keys::kEsc) {
    return Run(program, menu.escape);
  } else if (key == keys::kEnter) {
    const auto item = static_cast<std::size_t>(program.state.MenuRow - 1);
    return Run(program, item < menu.items.size() ? menu.items[item].action : MenuAction());
  } else if (menu.help_topic != 0 && keys::IsExtended(key, keys::kF1)) {
    program.state.HelpTopic = menu.help_topic;
    ShowHelp(program);
    Run(program, menu.after_help);
  } else {
    Run(program, menu.other_key);
  }
  return MenuNext::kStay;
}

void DrawItems(Program& program, const LightBarMenu& menu) {
  ProgramState& state = program.state;
  const std::vector<MenuItem>& items = menu.items;
  for (std::size_t k = 0; k < items.size(); ++k) {
    program.console.SetColor(k == 0 ? colors::kHighlight : colors::kWorkArea);
    program.console.Locate(kFirstItemRow + static_cast<int>(k), menu.column);
    program.console.PrintLine(items[k].label);
  }
  program.console.SetColor(colors::kWorkArea);
  const int width = items.empty() ? 0 : static_cast<int>(items.front().label.size());
  for (std::size_t k = items.size(); k < state.MenuLabels.size(); ++k) {
    program.console.Locate(kFirstItemRow + static_cast<int>(k), menu.column);
    program.console.PrintBlanks(width);
  }
  for (std::size_t k = 0; k < state.MenuLabels.size(); ++k) {
    state.MenuLabels[k] = k < items.size() ? items[k].label : std::string();
  }
  state.MenuRow = 1;
  state.MenuCount = static_cast<int>(items.size());
  state.MenuColumn = menu.column;
  state.DoneFlag = 0;
}

}  // namespace

void RunLightBarMenu(Program& program, const LightBarMenu& menu) {
  for (;;) {
    Run(program, menu.draw);
    DrawItems(program, menu);
    MenuNext next = MenuNext::kStay;
    while (next == MenuNext::kStay) {
      WaitKey(program);
      next = OnKey(program, menu);
      if (next == MenuNext::kStay && program.state.DoneFlag == 1) return;
    }
    if (next == MenuNext::kLeave) return;
  }
}

}  // namespace program
