// The one light-bar menu of the program: up to four items in a column of the main window, item
// k on row 10 + k, the highlight moved with Up and Down (wrapping), Enter running the item's
// action. Every menu of the program is a LightBarMenu: a way to draw it and a table of what
// its keys do.
//
// Typical use, a menu of four items at column 30 that F1 explains with help topic 2:
//
//   program::LightBarMenu menu{
//       .draw = [](program::Program& p) {
//         program::DrawHelpHint(p);
//         program::DrawMenuItems(p, p.state.BackupMenuLabels, 30);
//       },
//       .actions = {AllArchives, SelectedArchives, OneDirectory, Quit},
//       .escape = Quit,
//       .help_topic = 2,
//       .after_help = [](program::Program& p) { p.console.SetPages(1, 1); },
//       .other_key = [](program::Program& p) { p.console.PlayTone(60, 2); },
//   };
//   program::RunLightBarMenu(p, menu);
//
// Each action returns what the menu does next. The loop also ends when a key leaves DoneFlag
// set to 1, as every menu loop of the program does.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "program/program.h"

namespace program {

enum class MenuNext {
  kStay,    // wait for the next key
  kRedraw,  // draw the menu again (item 1 highlighted) and wait for the next key
  kLeave,   // RunLightBarMenu returns
};

using MenuAction = std::function<MenuNext(Program&)>;
using MenuStep = std::function<void(Program&)>;

struct LightBarMenu {
  // Draws the menu and makes it the current one; DrawMenuItems does the items.
  MenuStep draw{};
  // Enter on item k runs actions[k - 1]; an item without an action leaves the menu.
  std::vector<MenuAction> actions{};
  // Esc; none: the menu is left.
  MenuAction escape{};
  // F1 sets HelpTopic to this and shows the help page, then runs after_help; 0: F1 counts as
  // any other key.
  int help_topic = 0;
  MenuStep after_help{};
  // Any key the menu does not know; none: the key is ignored.
  MenuStep other_key{};
};

// An action that leaves the menu (a Quit item).
inline MenuNext LeaveMenu(Program&) { return MenuNext::kLeave; }

// Draws the menu, then reads keys (into LastKey) and acts on them until the menu is left.
void RunLightBarMenu(Program& program, const LightBarMenu& menu);

// Prints `labels` at `column` from row 11, item 1 highlighted and the others in the work
// area's colours, and makes them the current menu: MenuLabels (slots beyond the labels
// empty), MenuRow 1, MenuCount, MenuColumn, DoneFlag 0. The colours stay as the last item
// was drawn.
void DrawMenuItems(Program& program, std::span<const std::string> labels, int column);

}  // namespace program
