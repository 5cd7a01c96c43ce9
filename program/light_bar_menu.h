// SPDX-License-Identifier: MIT
// The one light-bar menu of the program: up to four items in a column of the main window, item
// k on row 10 + k, the highlight moved with Up and Down (wrapping), Enter running the item's
// action. Every menu of the program is a LightBarMenu: a table of its items, each label beside
// its action, drawn and dispatched from that one table, and what its other keys do.
//
// Typical use, a menu of four items at column 30 that F1 explains with help topic 2:
//
//   program::LightBarMenu menu{
//       .draw = program::DrawHelpHint,
//       .column = 30,
//       .items = {{"  Backup all archives   ", AllArchives},
//                 {"Backup selected archives", SelectedArchives},
//                 {"    Backup Directory    ", OneDirectory},
//                 {"         Quit           ", Quit}},
//       .escape = Quit,
//       .help_topic = 2,
//       .after_help = [](program::Program& program) { program.console.SetPages(1, 1); },
//       .other_key = [](program::Program& program) { program.console.PlayTone(60, 2); },
//   };
//   program::RunLightBarMenu(program, menu);
//
// Each action returns what the menu does next. The loop also ends when a key leaves DoneFlag
// set to 1, as every menu loop of the program does.
#pragma once

#include <functional>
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

// An item: its label, printed whole (blanks included; every label of a menu has one width),
// and what Enter on it does; an item without an action leaves the menu.
struct MenuItem {
  std::string label;
  MenuAction action{};
};

struct LightBarMenu {
  // Draws what the menu shows besides its items (tones, the F1 hint, a page of its own); the
  // items follow it, and the menu becomes the current one.
  MenuStep draw{};
  int column = 0;
  std::vector<MenuItem> items{};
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
// Drawing runs `draw`, then prints the items at `column` from row 11, item 1 highlighted and the
// others in the work area's colours, and blanks the rows of the slots it leaves empty, where the
// items of a longer menu it covers stood; the work area's colours stay set. The menu becomes
// the current one: MenuLabels (slots beyond the items empty), MenuRow 1, MenuCount, MenuColumn,
// DoneFlag 0.
void RunLightBarMenu(Program& program, const LightBarMenu& menu);

}  // namespace program
