// SPDX-License-Identifier: MIT
#include "restore/whole_backup.h"

#include "program/tool_screen.h"
#include "restore/restore_steps.h"

namespace restore {
namespace {

const std::string kToWorkDirectory = std::string("cd\\") + kWorkDirectory;

void ExtractFromDiskette(program::Program& program) {
  program::ClearToolScreen(program);
  const int status =
      Command(program, "lha e /x " + program.state.FloppyDrive + ArchiveName(program.state));
  CountNotRestored(program.state, program::HoldIfFailed(program, status));
}

// Joins the pieces of the chosen archive in the work directory; false, with the joining tool's
// screen held, when it left no archive there.
bool JoinPieces(program::Program& program) {
  const std::string& floppy = program.state.FloppyDrive;
  Command(program, std::string("md\\") + kWorkDirectory);
  program::MarkWorkDirectory(program);
  Command(program, kToWorkDirectory);
  const int status =
      Command(program, floppy + "splice " + floppy + " " + ArchiveName(program.state));
  if (status == 0 && FileThere(program, ArchiveName(program.state) + ".LZH")) return true;
  program::HoldToolScreen(program);
  return false;
}

void ExtractJoined(program::Program& program) {
  Command(program, "cd\\");
  program::ClearToolScreen(program);
  const int status = Command(
      program, std::string("lha e /x \\") + kWorkDirectory + "\\" + ArchiveName(program.state));
  CountNotRestored(program.state, program::HoldIfFailed(program, status));
  Command(program, kToWorkDirectory);
}

void RemoveWorkDirectory(program::Program& program) {
  Command(program, "if exist *.lzh del *.lzh");
  Command(program, "cd\\");
  Command(program, std::string("rd\\") + kWorkDirectory);
}

}  // namespace

void RestoreWholeBackup(program::Program& program) {
  program.state.SelectionCount = 1;
  program.state.FilesNotRestored = 0;
  if (IsWholeArchive(program.state)) {
    ExtractFromDiskette(program);
    return;
  }
  if (JoinPieces(program)) {
    ExtractJoined(program);
  } else {
    program.state.SelectionCount = 0;
  }
  RemoveWorkDirectory(program);
}

}  // namespace restore
