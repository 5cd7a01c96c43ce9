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

void Say(program::Program& p, const char* text, int row) {
  ui::PrintCentered(p.console, text, row);
}

// The notice of a diskette that gave no backup; false when the user gives up with Esc.
bool InsertAnotherDisk(program::Program& p, const char* reason) {
  p.console.PlayTone(60, 3);
  program::ClearWorkArea(p);
  Say(p, reason, 11);
  Say(p, "Insert another backup disk or..", 12);
  Say(p, "Press Esc to abort", 13);
  program::WaitKey(p);
  return p.state.LastKey != keys::kEsc;
}

// Reads the diskette until the user picks a backup; false when the user gives up.
bool ChooseBackup(program::Program& p) {
  for (;;) {
    ReadBackupCatalogue(p);
    if (p.state.BackupCatalogue.empty()) {
      if (!InsertAnotherDisk(p, "No archives on this disk to restore")) return false;
      continue;
    }
    PickBackup(p);
    if (p.state.SelectionCount > 0) return true;
    if (!InsertAnotherDisk(p, "No archives tagged to restore")) return false;
  }
}

// A one-key question with the blinking answer mark; returns the key upper-cased (0 for an
// extended key), LastKey holding the key itself.
char Ask(program::Program& p, int row, int column) {
  program::AwaitAnswer(p, program::colors::kBlinkingBlack, row, column);
  p.console.SetColor(program::colors::kBlack);
  return program::UpperKey(p.state.LastKey);
}

bool Confirmed(program::Program& p) {
  program::ClearWorkArea(p);
  ui::PrintCentered(p.console, "Restore backup " + p.state.ChosenBackup.substr(0, 8) + " [Y]/N",
                    11);
  if (Ask(p, 11, 55) != 'N') return true;
  p.console.PlayTone(60, 3);
  return false;
}

// False, after a notice, when the destination drive is not on this machine: "d:" would fail
// and leave C: current, and the files would land in its root.
bool DestinationThere(program::Program& p) {
  const std::string& drive = p.state.DestinationDrive;
  int free = 0, total = 0, bytes = 0, sectors = 0;
  p.trap.Run(TrapLocation::kRestoreLookForDrive,
             [&] { p.disk.DiskFreeSpace(drive, free, total, bytes, sectors); });
  if (sectors != -1) return true;
  p.console.PlayTone(60, 3);
  program::ClearWorkArea(p);
  ui::PrintCentered(p.console, "Drive " + drive + " is not on this machine", 11);
  Say(p, "Press any key to continue", 13);
  program::WaitKey(p);
  return false;
}

// Whole backup or chosen files; false after Esc.
bool RestoreOneWay(program::Program& p) {
  program::ClearWorkArea(p);
  Say(p, "Restore entire backup or individual files?", 11);
  Say(p, "All or Individual? [A]/I", 13);
  Say(p, "Press Esc to abort", 15);
  const char answer = Ask(p, 13, 53);
  if (p.state.LastKey == keys::kEsc) return false;
  if (answer == 'I') {
    RestoreChosenFiles(p);
  } else {
    RestoreWholeBackup(p);
  }
  return true;
}

// The closing words: complete only when every file asked for came back.
std::string ClosingWords(const program::ProgramState& s) {
  if (s.SelectionCount == 0) return "No files restored, press any key";
  if (s.FilesNotRestored == 0) return "Restore complete, press any key";
  if (s.FilesNotRestored == program::kSomeNotRestored)
    return "Not all files restored, press any key";
  return std::to_string(s.FilesNotRestored) + (s.FilesNotRestored == 1 ? " file" : " files") +
         " not restored, press any key";
}

void CloseRestore(program::Program& p) {
  p.state.WindowSpec.page = 0;
  p.state.WindowSpec.mode = 3;
  program::DrawSplash(p);
  p.console.PlayTone(130, 1);
  p.console.PlayTone(261, 1);
  ui::PrintCentered(p.console, ClosingWords(p.state), 11);
  program::WaitKey(p);
}

}  // namespace

void RunRestore(program::Program& p) {
  program::ProgramState& s = p.state;
  p.console.SetColor(program::colors::kWorkArea);
  p.console.PlayTone(261, 1);
  p.console.PlayTone(130, 1);
  program::ClearWorkArea(p);
  ui::PrintCentered(p.console, "Insert Restore Diskette in Drive " + s.FloppyDrive, 11);
  Say(p, "Press any key to continue, Esc to abort", 13);
  program::WaitKey(p);
  if (s.LastKey == keys::kEsc) {
    s.AbortFlag = 1;
    return;
  }
  program::ClearLeftovers(p);
  Command(p, s.FloppyDrive);
  Command(p, "c:");
  if (!ChooseBackup(p) || !Confirmed(p)) return;
  s.DestinationDrive = ChooseDestinationDrive(s);
  if (!DestinationThere(p)) return;
  Command(p, s.DestinationDrive);
  Command(p, "cd\\");
  if (!RestoreOneWay(p)) return;
  CloseRestore(p);
}

}  // namespace restore
