// SPDX-License-Identifier: MIT
#include "backup/run_backup.h"

#include <vector>

#include "backup/archive_building.h"
#include "backup/backup_menu.h"
#include "backup/backup_steps.h"
#include "backup/diskette_writing.h"
#include "program/menu.h"
#include "program/palette.h"
#include "program/prompts.h"
#include "ui/text_helpers.h"

namespace backup {
namespace {

// The pairs to compress, in table order.
std::vector<BuildPair> BuildList(const Program& program, const BackupState& backup) {
  if (backup.Scope == BackupScope::kOneDirectory) return {backup.OneDirectory};
  std::vector<BuildPair> pairs;
  const auto& state = program.state;
  for (int entry = 1; entry <= state.ArchiveCount; ++entry) {
    if (backup.Scope == BackupScope::kSelectedArchives && state.MarkedList[entry - 1].mark != ">") {
      continue;
    }
    const auto& archive = state.ArchiveTable[entry - 1];
    pairs.push_back({Trimmed(archive.SourceSpec), archive.BackupName, entry});
  }
  return pairs;
}

std::string Counted(int count, const std::string& what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// What keeps the backup from being complete, in the window's width; "" when nothing does.
std::string Shortfall(const BackupState& backup) {
  std::string words;
  if (backup.FilesNotArchived > 0)
    words = Counted(backup.FilesNotArchived, "file") + " not archived";
  if (backup.SkippedArchives > 0) {
    words += (words.empty() ? "" : ", ") + Counted(backup.SkippedArchives, "archive") + " skipped";
  }
  return words;
}

void ShowOutcome(Program& program, const BackupState& backup) {
  auto& console = program.console;
  program::ClearWorkArea(program);
  const std::string shortfall = Shortfall(backup);
  if (program.state.AbortFlag != 0) {
    ui::PrintCentered(console, "Aborted backup..", 11);
    ui::PrintCentered(console, "======", 12);
    if (!backup.UnfinishedArchive.empty())
      ui::PrintCentered(console, backup.UnfinishedArchive + " not written whole", 15);
    if (!backup.NoArchiveReason.empty()) {
      ui::PrintCentered(console, backup.NoArchiveReason, 15);
      ui::PrintCentered(console, backup.NoArchiveSource, 16);
    }
  } else if (!shortfall.empty()) {
    console.PlayTone(60, 4);
    ui::PrintCentered(console, "Backup incomplete", 11);
    ui::PrintCentered(console, shortfall, 12);
  } else {
    console.PlayTone(440, 2);
    console.PlayTone(265, 1);
    ui::PrintCentered(console, "Backup complete ", 11);
  }
  ui::PrintCentered(console, "Press any key...", 13);
  program::WaitKey(program);
}

void BuildAndWrite(Program& program, BackupState& backup) {
  program.console.SetColor(program::colors::kBlinkingBlack);
  ui::PrintCentered(program.console, "Working....", 11);
  program.console.SetColor(program::colors::kBrightWhite);
  EnterWorkDirectory(program);
  backup.BuiltCount = 0;
  program.state.AbortFlag = 0;
  for (const BuildPair& pair : BuildList(program, backup)) BuildArchive(program, backup, pair);
  WriteBackupDiskettes(program, backup);
  ShowOutcome(program, backup);
  RemoveWorkDirectory(program);
}

}  // namespace

void RunBackup(program::Program& program) {
  BackupState backup;
  program.console.SetColor(program::colors::kWorkArea);
  program::ClearWorkArea(program);
  backup.Scope = BackupScope::kAllArchives;
  if (program.state.BackupMode == "ASK") BackupMenu(program, backup);
  if (program.state.AbortFlag != 0) return;
  if (backup.Scope != BackupScope::kOneDirectory && program.state.ArchiveCount == 0) {
    NoArchivesNotice(program);
    return;
  }
  BuildAndWrite(program, backup);
}

}  // namespace backup
