#include "backup/backup_menu.h"

#include "backup/directory_backup.h"
#include "platform/core/keys.h"
#include "program/menu.h"
#include "program/prompts.h"
#include "program/scrolling_list.h"
#include "program/splash.h"
#include "ui/text_helpers.h"

namespace backup {
namespace {

namespace keys = platform::keys;

constexpr int kMenuColumn = 30;
constexpr int kBackupHelpTopic = 2;

enum class Item { kAllArchives = 1, kSelectedArchives = 2, kDirectory = 3, kQuit = 4 };

// The list window's right inside column: backup names in columns 62 to 65, marks in 61.
constexpr int kSelectionRight = 65;

void DrawBackupMenu(Program& program) {
  auto& console = program.console;
  auto& state = program.state;
  console.SetPages(1, 1);
  state.WindowSpec.page = 1;
  state.WindowSpec.mode = 3;
  console.PlayTone(261, 1);
  console.PlayTone(130, 1);
  program::DrawSplash(program);
  console.SetColor(0, 3);
  console.Locate(17, 19);
  console.PrintLine("[Press F1 for Help]");
  for (int item = 1; item <= 4; ++item) {
    console.SetColor(0, item == 1 ? 7 : 3);
    console.Locate(10 + item, kMenuColumn);
    console.PrintLine(state.BackupMenuLabels[item - 1]);
  }
  for (int slot = 0; slot < 4; ++slot) state.MenuLabels[slot] = state.BackupMenuLabels[slot];
  state.MenuRow = 1;
  state.MenuCount = 4;
  state.MenuColumn = kMenuColumn;
  state.DoneFlag = 0;
  state.AbortFlag = 0;
}

void BackToMainPage(Program& program) {
  program.console.SetPages(0, 0);
  program.console.SetColor(0, 3);
}

enum class Next { kStay, kLeave, kRedraw };

Next OnEnter(Program& program, BackupState& backup) {
  switch (static_cast<Item>(program.state.MenuRow)) {
    case Item::kAllArchives:
      backup.Scope = BackupScope::kAllArchives;
      BackToMainPage(program);
      return Next::kLeave;
    case Item::kSelectedArchives:
      program.state.DoneFlag = 1;
      backup.Scope = BackupScope::kSelectedArchives;
      ArchiveSelection(program);
      return Next::kLeave;
    case Item::kDirectory:
      DirectoryBackupDialog(program, backup);
      if (program.state.AbortFlag != 0) return Next::kRedraw;
      BackToMainPage(program);
      return Next::kLeave;
    case Item::kQuit:
      break;
  }
  BackToMainPage(program);
  program.state.AbortFlag = 1;
  return Next::kLeave;
}

Next OnKey(Program& program, BackupState& backup) {
  const std::string& key = program.state.LastKey;
  if (key == keys::kEsc) {
    BackToMainPage(program);
    program.state.AbortFlag = 1;
    return Next::kLeave;
  }
  if (keys::IsExtended(key, keys::kUp)) {
    program::MenuUp(program);
  } else if (keys::IsExtended(key, keys::kDown)) {
    program::MenuDown(program);
  } else if (key == keys::kEnter) {
    return OnEnter(program, backup);
  } else if (keys::IsExtended(key, keys::kF1)) {
    program.state.HelpTopic = kBackupHelpTopic;
    program::ShowHelp(program);
    program.console.SetPages(1, 1);
  } else {
    program.console.PlayTone(60, 2);
  }
  return Next::kStay;
}

}  // namespace

void BackupMenu(Program& program, BackupState& backup) {
  for (;;) {
    DrawBackupMenu(program);
    Next next = Next::kStay;
    while (next == Next::kStay) {
      program::WaitKey(program);
      next = OnKey(program, backup);
    }
    if (next == Next::kLeave) return;
  }
}

void NoArchivesNotice(Program& program) {
  auto& console = program.console;
  console.SetColor(0, 3);
  console.PlayTone(60, 4);
  ui::PrintCentered(console, "No Archives defined", 11);
  ui::PrintCentered(console, "Go to Options, Edit Archives, Add Archives", 12);
  ui::PrintCentered(console, "Press any key to continue", 14);
  program::WaitKey(program);
  program.state.AbortFlag = 1;
}

void ArchiveSelection(Program& program) {
  auto& state = program.state;
  state.MarkedList.clear();
  for (int entry = 1; entry <= state.ArchiveCount; ++entry) {
    state.MarkedList.push_back({state.ArchiveTable[entry - 1].BackupName, " "});
  }
  program::ClearWorkArea(program);
  if (state.ArchiveCount == 0) {
    NoArchivesNotice(program);
    BackToMainPage(program);
    return;
  }
  ui::PrintCentered(program.console, "Use up/down arrows to move light bar", 11);
  ui::PrintCentered(program.console, "Press Space Bar to select a backup", 12);
  ui::PrintCentered(program.console, "Press Enter when done selecting", 13);
  program::DrawListWindow(program, kSelectionRight, "");
  state.ListCount = state.ArchiveCount;
  program::RunMarkedList(program);
  if (state.SelectionCount == 0) state.AbortFlag = 1;
  BackToMainPage(program);
}

}  // namespace backup
