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
MenuNext RunOperation(Program& p, Operation operation) {
  p.trap.Routine([&] { operation(p); });
  program::ClearWorkArea(p);
  p.state.AbortFlag = 0;
  return MenuNext::kRedraw;
}

// The Options menu covers the main menu's items; they are drawn again when it is left.
MenuNext RunOptions(Program& p) {
  p.trap.Routine([&] { config::OptionsMenu(p); });
  return MenuNext::kRedraw;
}

}  // namespace

void RunMainMenu(Program& p) {
  const program::LightBarMenu menu{
      .draw = program::DrawHelpHint,
      .column = 32,
      .items = {{"   Backup Files  ",
                 [](Program& p) { return RunOperation(p, backup::RunBackup); }},
                {"  Restore Files  ",
                 [](Program& p) { return RunOperation(p, restore::RunRestore); }},
                {"     Options     ", RunOptions},
                {"      Quit       ", program::LeaveMenu}},
      .escape = program::LeaveMenu,
      .help_topic = program::help::kMainMenu,
      .other_key = [](Program& p) { p.console.Beep(); },
  };
  program::RunLightBarMenu(p, menu);
}

}  // namespace app
