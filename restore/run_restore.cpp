// SPDX-License-Identifier: MIT
#include "restore/run_restore.h"

#include "platform/core/keys.h"
#include "program/menu.h"
#include "program/palette.h"
#include "program/prompts.h"
#include "program/splash.h"
#include "restore/backup_catalogue.h"
#include "restore/chosen_files.h"
#include "restore/destination_drive.h"
#include "restore/restore_steps.h"
#include "restore/whole_backup.h"
#include "sys/disk_services.h"
#include "ui/text_helpers.h"

namespace restore {
namespace {

namespace keys = platform::keys;

void Say(program::Program& program, const char* text, int row) {
  ui::PrintCentered(program.console, text, row);
}

// The notice of a diskette that gave no backup; false when the user gives up with Esc.
bool InsertAnotherDisk(program::Program& program, const char* reason) {
  program.console.PlayTone(60, 3);
  program::ClearWorkArea(program);
  Say(program, reason, 11);
  Say(program, "Insert another backup disk or..", 12);
  Say(program, "Press Esc to abort", 13);
  program::WaitKey(program);
  return program.state.LastKey != keys::kEsc;
}

// Reads the diskette until the user picks a backup; false when the user gives up.
bool ChooseBackup(program::Program& program) {
  for (;;) {
    ReadBackupCatalogue(program);
    if (program.state.BackupCatalogue.empty()) {
      if (!InsertAnotherDisk(program, "No archives on this disk to restore")) return false;
      continue;
    }
    PickBackup(program);
    if (program.state.SelectionCount > 0) return true;
    if (!InsertAnotherDisk(program, "No archives tagged to restore")) return false;
  }
}

// A one-key question with the blinking answer mark; returns the key upper-cased (0 for an
// extended key), LastKey holding the key itself.
char Ask(program::Program& program, int row, int column) {
  program::AwaitAnswer(program, program::colors::kBlinkingBlack, row, column);
  program.console.SetColor(program::colors::kBlack);
  return program::UpperKey(program.state.LastKey);
}

bool Confirmed(program::Program& program) {
  program::ClearWorkArea(program);
  ui::PrintCentered(program.console,
                    "Restore backup " + program.state.ChosenBackup.substr(0, 8) + " [Y]/N", 11);
  if (Ask(program, 11, 55) != 'N') return true;
  program.console.PlayTone(60, 3);
  return false;
}

// False, after a notice, when the destination drive is not on this machine: "d:" would fail
// and leave C: current, and the files would land in its root.
bool DestinationThere(program::Program& program) {
  const std::string& drive = program.state.DestinationDrive;
  int free = 0, total = 0, bytes = 0, sectors = 0;
  program.trap.Run(TrapLocation::kRestoreLookForDrive,
                   [&] { program.disk.DiskFreeSpace(drive, free, total, bytes, sectors); });
  if (sectors != -1) return true;
  program.console.PlayTone(60, 3);
  program::ClearWorkArea(program);
  ui::PrintCentered(program.console, "Drive " + drive + " is not on this machine", 11);
  Say(program, "Press any key to continue", 13);
  program::WaitKey(program);
  return false;
}

// Whole backup or chosen files; false after Esc.
bool RestoreOneWay(program::Program& program) {
  program::ClearWorkArea(program);
  Say(program, "Restore entire backup or individual files?", 11);
  Say(program, "All or Individual? [A]/I", 13);
  Say(program, "Press Esc to abort", 15);
  const char answer = Ask(program, 13, 53);
  if (program.state.LastKey == keys::kEsc) return false;
  if (answer == 'I') {
    RestoreChosenFiles(program);
  } else {
    RestoreWholeBackup(program);
  }
  return true;
}

// The closing words: complete only when every file asked for came back.
std::string ClosingWords(const program::ProgramState& state) {
  if (state.SelectionCount == 0) return "No files restored, press any key";
  if (state.FilesNotRestored == 0) return "Restore complete, press any key";
  if (state.FilesNotRestored == program::kSomeNotRestored)
    return "Not all files restored, press any key";
  return std::to_string(state.FilesNotRestored) +
         (state.FilesNotRestored == 1 ? " file" : " files") + " not restored, press any key";
}

void CloseRestore(program::Program& program) {
  program.state.WindowSpec.page = 0;
  program.state.WindowSpec.mode = 3;
  program::DrawSplash(program);
  program.console.PlayTone(130, 1);
  program.console.PlayTone(261, 1);
  ui::PrintCentered(program.console, ClosingWords(program.state), 11);
  program::WaitKey(program);
}

}  // namespace

void RunRestore(program::Program& program) {
  program::ProgramState& state = program.state;
  program.console.SetColor(program::colors::kWorkArea);
  program.console.PlayTone(261, 1);
  program.console.PlayTone(130, 1);
  program::ClearWorkArea(program);
  ui::PrintCentered(program.console, "Insert Restore Diskette in Drive " + state.FloppyDrive, 11);
  Say(program, "Press any key to continue, Esc to abort", 13);
  program::WaitKey(program);
  if (state.LastKey == keys::kEsc) {
    state.AbortFlag = 1;
    return;
  }
  program::ClearLeftovers(program);
  Command(program, state.FloppyDrive);
  Command(program, "c:");
  if (!ChooseBackup(program) || !Confirmed(program)) return;
  state.DestinationDrive = ChooseDestinationDrive(state, ReadDisketteCopy(program));
  if (!DestinationThere(program)) return;
  Command(program, state.DestinationDrive);
  Command(program, "cd\\");
  if (!RestoreOneWay(program)) return;
  CloseRestore(program);
}

}  // namespace restore
