#include "restore/whole_backup.h"

#include "restore/restore_steps.h"

namespace restore {
namespace {

const std::string kToWorkDirectory = std::string("cd\\") + kWorkDirectory;

void ExtractFromDiskette(program::Program& p) {
  ClearToolScreen(p);
  Command(p, "lha e /x " + p.state.FloppyDrive + ArchiveName(p.state));
}

// Joins the pieces in the work directory; false when the joining tool left no archive there.
bool JoinPieces(program::Program& p) {
  const std::string& floppy = p.state.FloppyDrive;
  Command(p, std::string("md\\") + kWorkDirectory);
  program::MarkWorkDirectory(p);
  Command(p, kToWorkDirectory);
  Command(p, floppy + "splice " + floppy);
  return FileThere(p, ArchiveName(p.state) + ".LZH");
}

void ExtractJoined(program::Program& p) {
  Command(p, "cd\\");
  ClearToolScreen(p);
  Command(p, std::string("lha e /x \\") + kWorkDirectory + "\\" + ArchiveName(p.state));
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
  if (IsWholeArchive(p.state)) {
    ExtractFromDiskette(p);
  } else {
    if (JoinPieces(p)) {
      ExtractJoined(p);
    } else {
      p.state.SelectionCount = 0;
    }
    RemoveWorkDirectory(p);
  }
  HoldToolScreen(p);
}

}  // namespace restore
