#include "app/main_menu.h"

#include "backup/run_backup.h"
#include "config/options_menu.h"
#include "platform/core/keys.h"
#include "program/menu.h"
#include "program/splash.h"
#include "restore/run_restore.h"

namespace app {
namespace {

namespace keys = platform::keys;
using program::Program;

constexpr int kMainHelpTopic = 1;

// After an operation the menu starts afresh: work area clean, highlight on row 1, no abort.
void AfterOperation(Program& p) {
  program::ClearWorkArea(p);
  program::DrawMainMenu(p);
  p.state.DoneFlag = 0;
  p.state.AbortFlag = 0;
}

// What Enter does on each row; false ends the menu.
bool RunItem(Program& p) {
  switch (p.state.MenuRow) {
    case 1:
      p.trap.Routine([&] { backup::RunBackup(p); });
      AfterOperation(p);
      return true;
    case 2:
      p.trap.Routine([&] { restore::RunRestore(p); });
      AfterOperation(p);
      return true;
    case 3:
      p.trap.Routine([&] { config::OptionsMenu(p); });
      return true;
    default:
      return false;
  }
}

// Acts on LastKey; false when the key leaves the menu.
bool HandleKey(Program& p) {
  const std::string& key = p.state.LastKey;
  if (keys::IsExtended(key, keys::kUp)) {
    program::MenuUp(p);
  } else if (keys::IsExtended(key, keys::kDown)) {
    program::MenuDown(p);
  } else if (key == keys::kEsc) {
    return false;
  } else if (key == keys::kEnter) {
    return RunItem(p);
  } else if (keys::IsExtended(key, keys::kF1)) {
    p.state.HelpTopic = kMainHelpTopic;
    program::ShowHelp(p);
  } else {
    p.console.Beep();
  }
  return true;
}

}  // namespace

void RunMainMenu(Program& p) {
  p.state.DoneFlag = 0;
  do {
    p.state.LastKey = p.console.WaitKey();
    if (!HandleKey(p)) return;
  } while (p.state.DoneFlag != 1);
}

}  // namespace app
