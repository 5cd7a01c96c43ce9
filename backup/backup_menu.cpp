// SPDX-License-Identifier: MIT
#include "backup/backup_menu.h"

#include "backup/directory_backup.h"
#include "program/light_bar_menu.h"
#include "program/menu.h"
#include "program/palette.h"
#include "program/prompts.h"
#include "program/scrolling_list.h"
#include "program/splash.h"
#include "program/splash_texts.h"
#include "ui/text_helpers.h"

namespace backup {
namespace {

constexpr int kMenuColumn = 30;

// The list window's right inside column: backup names in columns 62 to 65, marks in 61.
constexpr int kSelectionRight = 65;

void DrawBackupMenu(Program& program) {
  auto& console = program.console;
  console.SetPages(1, 1);
  program.state.WindowSpec.page = 1;
  program.state.WindowSpec.mode = 3;
  console.PlayTone(261, 1);
  console.PlayTone(130, 1);
  program::DrawSplash(program);
  program::DrawHelpHint(program);
  program.state.AbortFlag = 0;
}

void BackToMainPage(Program& program) {
  program.console.SetPages(0, 0);
  program.console.SetColor(program::colors::kWorkArea);
}

program::MenuNext Quit(Program& program) {
  BackToMainPage(program);
  program.state.AbortFlag = 1;
  return program::MenuNext::kLeave;
}

}  // namespace

void BackupMenu(Program& program, BackupState& backup) {
  using program::MenuNext;
  const program::LightBarMenu menu{
      .draw = DrawBackupMenu,
      .column = kMenuColumn,
      .items = {{"  Backup all archives   ",
                 [&backup](Program& program) {
                   backup.Scope = BackupScope::kAllArchives;
                   BackToMainPage(program);
                   return MenuNext::kLeave;
                 }},
                {"Backup selected archives",
                 [&backup](Program& program) {
                   program.state.DoneFlag = 1;
                   backup.Scope = BackupScope::kSelectedArchives;
                   ArchiveSelection(program);
                   return MenuNext::kLeave;
                 }},
                {"    Backup Directory    ",
                 [&backup](Program& program) {
                   // A directory backup given up comes back to this menu, drawn anew.
                   DirectoryBackupDialog(program, backup);
                   if (program.state.AbortFlag != 0) return MenuNext::kRedraw;
                   BackToMainPage(program);
                   return MenuNext::kLeave;
                 }},
                {"         Quit           ", Quit}},
      .escape = Quit,
      .help_topic = program::help::kBackupMenu,
      .after_help = [](Program& program) { program.console.SetPages(1, 1); },
      .other_key = [](Program& program) { program.console.PlayTone(60, 2); },
  };
  program::RunLightBarMenu(program, menu);
}

void NoArchivesNotice(Program& program) {
  auto& console = program.console;
  console.SetColor(program::colors::kWorkArea);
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
