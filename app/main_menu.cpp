// SPDX-License-Identifier: MIT
#include "app/main_menu.h"

#include "backup/run_backup.h"
#include "config/options_menu.h"
#include "program/light_bar_menu.h"
#include "program/menu.h"
#include "program/splash_texts.h"
#include "restore/run_restore.h"

namespace app {
namespace {

using program::MenuNext;
using program::Program;

// Runs an operation; afterwards the menu starts afresh: work area clean, highlight on row 1,
// no abort.
template <typename Operation>
MenuNext RunOperation(Program& program, Operation operation) {
  program.trap.Routine([&] { operation(program); });
  program::ClearWorkArea(program);
  program.state.AbortFlag = 0;
  return MenuNext::kRedraw;
}

// The Options menu covers the main menu's items; they are drawn again when it is left.
MenuNext RunOptions(Program& program) {
  program.trap.Routine([&] { config::OptionsMenu(program); });
  return MenuNext::kRedraw;
}

}  // namespace

void RunMainMenu(Program& program) {
  const program::LightBarMenu menu{
      .draw = program::DrawHelpHint,
      .column = 32,
      .items = {{"   Backup Files  ",
                 [](Program& program) { return RunOperation(program, backup::RunBackup); }},
                {"  Restore Files  ",
                 [](Program& program) { return RunOperation(program, restore::RunRestore); }},
                {"     Options     ", RunOptions},
                {"      Quit       ", program::LeaveMenu}},
      .escape = program::LeaveMenu,
      .help_topic = program::help::kMainMenu,
      .other_key = [](Program& program) { program.console.Beep(); },
  };
  program::RunLightBarMenu(program, menu);
}

}  // namespace app
