#include "restore/whole_backup.h"

#include "program/tool_screen.h"
#include "restore/restore_steps.h"

namespace restore {
namespace {

const std::string kToWorkDirectory = std::string("cd\\") + kWorkDirectory;

void ExtractFromDiskette(program::Program& p) {
  program::ClearToolScreen(p);
  const int status = Command(p, "lha e /x " + p.state.FloppyDrive + ArchiveName(p.state));
  CountNotRestored(p.state, program::HoldIfFailed(p, status));
}

// Joins the pieces of the chosen archive in the work directory; false, with the joining tool's
// screen held, when it left no archive there.
bool JoinPieces(program::Program& p) {
  const std::string& floppy = p.state.FloppyDrive;
  Command(p, std::string("md\\") + kWorkDirectory);
  program::MarkWorkDirectory(p);
  Command(p, kToWorkDirectory);
  const int status = Command(p, floppy + "splice " + floppy + " " + ArchiveName(p.state));
  if (status == 0 && FileThere(p, ArchiveName(p.state) + ".LZH")) return true;
  program::HoldToolScreen(p);
  return false;
}

void ExtractJoined(program::Program& p) {
  Command(p, "cd\\");
  program::ClearToolScreen(p);
  const int status =
      Command(p, std::string("lha e /x \\") + kWorkDirectory + "\\" + ArchiveName(p.state));
  CountNotRestored(p.state, program::HoldIfFailed(p, status));
  Command(p, kToWorkDirectory);
}

void RemoveWorkDirectory(program::Program& p) {
  Command(p, "if exist *.lzh del *.lzh");
  Command(p, "cd\\");
  Command(p, std::string("rd\\") + kWorkDirectory);
}

}  // namespace

void RestoreWholeBackup(program::Program& p) {
  p.state.SelectionCount = 1;
  p.state.FilesNotRestored = 0;
  if (IsWholeArchive(p.state)) {
    ExtractFromDiskette(p);
    return;
  }
  if (JoinPieces(p)) {
    ExtractJoined(p);
  } else {
    p.state.SelectionCount = 0;
  }
  RemoveWorkDirectory(p);
}

}  // namespace restore
