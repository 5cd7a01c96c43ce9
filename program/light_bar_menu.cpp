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

MenuNext Run(Program& p, const MenuAction& action) { return action ? action(p) : MenuNext::kLeave; }

void Run(Program& p, const MenuStep& step) {
  if (step) step(p);
}

MenuNext OnKey(Program& p, const LightBarMenu& menu) {
  const std::string& key = p.state.LastKey;
  if (keys::IsExtended(key, keys::kUp)) {
    MenuUp(p);
  } else if (keys::IsExtended(key, keys::kDown)) {
    MenuDown(p);
  } else if (key == keys::kEsc) {
    return Run(p, menu.escape);
  } else if (key == keys::kEnter) {
    const auto item = static_cast<std::size_t>(p.state.MenuRow - 1);
    return Run(p, item < menu.items.size() ? menu.items[item].action : MenuAction());
  } else if (menu.help_topic != 0 && keys::IsExtended(key, keys::kF1)) {
    p.state.HelpTopic = menu.help_topic;
    ShowHelp(p);
    Run(p, menu.after_help);
  } else {
    Run(p, menu.other_key);
  }
  return MenuNext::kStay;
}

void DrawItems(Program& p, const LightBarMenu& menu) {
  ProgramState& s = p.state;
  const std::vector<MenuItem>& items = menu.items;
  for (std::size_t k = 0; k < items.size(); ++k) {
    p.console.SetColor(k == 0 ? colors::kHighlight : colors::kWorkArea);
    p.console.Locate(kFirstItemRow + static_cast<int>(k), menu.column);
    p.console.PrintLine(items[k].label);
  }
  p.console.SetColor(colors::kWorkArea);
  const int width = items.empty() ? 0 : static_cast<int>(items.front().label.size());
  for (std::size_t k = items.size(); k < s.MenuLabels.size(); ++k) {
    p.console.Locate(kFirstItemRow + static_cast<int>(k), menu.column);
    p.console.PrintBlanks(width);
  }
  for (std::size_t k = 0; k < s.MenuLabels.size(); ++k) {
    s.MenuLabels[k] = k < items.size() ? items[k].label : std::string();
  }
  s.MenuRow = 1;
  s.MenuCount = static_cast<int>(items.size());
  s.MenuColumn = menu.column;
  s.DoneFlag = 0;
}

}  // namespace

void RunLightBarMenu(Program& p, const LightBarMenu& menu) {
  for (;;) {
    Run(p, menu.draw);
    DrawItems(p, menu);
    MenuNext next = MenuNext::kStay;
    while (next == MenuNext::kStay) {
      WaitKey(p);
      next = OnKey(p, menu);
      if (next == MenuNext::kStay && p.state.DoneFlag == 1) return;
    }
    if (next == MenuNext::kLeave) return;
  }
}

}  // namespace program
