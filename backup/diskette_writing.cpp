// SPDX-License-Identifier: MIT
#include "backup/diskette_writing.h"

#include <cctype>
#include <string>

#include "backup/backup_steps.h"
#include "backup/day_label.h"
#include "backup/diskette_listing.h"
#include "backup/diskette_plan.h"
#include "backup/format_question.h"
#include "platform/core/keys.h"
#include "program/menu.h"
#include "program/prompts.h"
#include "program/tool_screen.h"
#include "sys/disk_services.h"
#include "ui/text_helpers.h"

namespace backup {
namespace {

namespace keys = platform::keys;

// An archive that does not fit goes to the slice tool only on a diskette with this much room.
constexpr double kSliceThreshold = 2000;
constexpr int kLongestShownText = 45;

void ShowCopying(Program& program, int row) {
  program::ClearWorkArea(program);
  ui::PrintCentered(program.console, "Copying files, please wait..", row);
}

// The full-diskette prompt; false when the user gives up with Esc.
bool FullDisketteAnswered(Program& program) {
  ui::PrintCentered(program.console, "Diskette full, insert next disk", 11);
  ui::PrintCentered(program.console, "Press Esc to abort, any other key to continue", 13);
  program::WaitKey(program);
  return program.state.LastKey != keys::kEsc;
}

// The extensions the slice tool gives an archive's pieces: L01 to L99.
bool IsPieceExtension(const std::string& extension) {
  return extension.size() == 3 && extension[0] == 'L' &&
         std::isdigit(static_cast<unsigned char>(extension[1])) &&
         std::isdigit(static_cast<unsigned char>(extension[2])) && extension != "L00";
}

// Whether the diskette in the drive holds a file this backup wrote: an archive of this backup
// or a piece of one under its exact name, or the control file on the very diskette it was
// copied onto. Every day's diskette holds a control file and an archive of its own date, so
// an older backup's diskette is not taken for this one.
bool HoldsThisBackup(Program& program, const BackupState& backup) {
  // An empty drive is asked for here, by the program's own prompt, before the listing.
  MeasureDiskette(program);
  const DisketteListing listing = ListDiskette(program);
  const bool control_disk =
      !backup.ControlFileSerial.empty() && listing.serial == backup.ControlFileSerial;
  for (const ListedFile& file : listing.files) {
    if (control_disk && file.name == "QUELMARC" && file.extension == "DAT") return true;
    if (FindBuiltArchive(backup, file.name) != 0 &&
        (file.extension == "LZH" || IsPieceExtension(file.extension))) {
      return true;
    }
  }
  return false;
}

// After a failed copy: a new diskette, emptied before the archive is tried again. A diskette
// that already holds part of this backup is refused. False when the user gives up.
bool NewDisketteAfterFailedCopy(Program& program, const BackupState& backup) {
  for (;;) {
    if (!FullDisketteAnswered(program)) return false;
    ShowCopying(program, 12);
    if (!HoldsThisBackup(program, backup)) break;
    program.console.Beep();
    program::ClearWorkArea(program);
    ui::PrintCentered(program.console, "This diskette is already part of the backup", 15);
  }
  EmptyDiskette(program);
  return true;
}

std::string DirectoryOf(const std::string& spec) {
  const auto slash = spec.find_last_of('\\');
  if (slash == std::string::npos) return spec.substr(0, spec.find(':') + 1);
  return slash == 0 || spec[slash - 1] == ':' ? spec.substr(0, slash + 1) : spec.substr(0, slash);
}

// Why the archiver left no archive for this source.
std::string MissingReason(Program& program, const std::string& spec) {
  const std::string directory = DirectoryOf(spec);
  if (directory.size() >= 2 && directory[1] == ':' && !MeasureDrive(program, directory).exists) {
    return "Drive not found";
  }
  int exists = 0;
  program.trap.Run(TrapLocation::kBackupSourceCheck, [&] {
    program.disk.DirectoryExists(directory.empty() ? "." : directory, exists);
  });
  return exists != 0 ? "No file matches" : "Directory not found";
}

// Says which archive is left out and why, and waits for a key. An archive the archiver made
// none of because its source holds no file to archive is left out as the user would expect.
void SkipNotice(Program& program, const BackupState& backup, int slot, std::string reason) {
  const std::string& spec = backup.BuiltSources[slot - 1];
  if (reason.empty()) reason = MissingReason(program, spec);
  auto& console = program.console;
  program::ClearWorkArea(program);
  console.PlayTone(60, 4);
  ui::PrintCentered(console, backup.BuiltArchives[slot - 1] + ".LZH skipped, nothing to write", 11);
  ui::PrintCentered(console, reason, 12);
  ui::PrintCentered(console, spec.substr(0, kLongestShownText), 13);
  ui::PrintCentered(console, "Press any key to continue", 15);
  program::WaitKey(program);
  ShowCopying(program, 12);
}

// False, with the tool's screen held, when the slice tool did not write the archive whole.
bool Slice(Program& program, const std::string& file_name) {
  program::ClearToolScreen(program);
  const int status = program::HoldIfFailed(
      program, Command(program, "slice " + file_name + " " + program.state.FloppyDrive));
  RedrawBaseScreen(program);
  ShowCopying(program, 11);
  return status == 0;
}

// The control file onto diskette 1. The drive is measured first, so that an empty one brings
// the program's own not-ready prompt rather than the interpreter's; a copy that still did not
// arrive leaves the backup incomplete, and it ends as aborted. The diskette's serial number is
// kept, to know this diskette again after a failed copy.
void WriteControlFileCopy(Program& program, BackupState& backup) {
  const std::string& drive = program.state.FloppyDrive;
  MeasureDiskette(program);
  Command(program, "copy c:\\quelmarc.dat " + drive + " > nul");
  int copied = 0;
  program.trap.Run(TrapLocation::kBackupCopy,
                   [&] { program.disk.FileExists(drive + "QUELMARC.DAT", copied); });
  if (copied == 0) {
    program.state.AbortFlag = 1;
    return;
  }
  backup.ControlFileSerial = ListDiskette(program).serial;
}

enum class Outcome { kNext, kAgain, kGiveUp };

Outcome WriteArchive(Program& program, BackupState& backup, int slot) {
  const std::string file_name = backup.BuiltArchives[slot - 1] + ".LZH";
  const std::string& reason = backup.NotBuiltReasons[slot - 1];
  if (!reason.empty() || backup.ArchiveSizes[slot - 1].empty()) {
    SkipNotice(program, backup, slot, reason);
    return Outcome::kNext;
  }
  const std::string& drive = program.state.FloppyDrive;
  const double free_bytes = MeasureDiskette(program).free_bytes;
  const double size = SizeValue(backup.ArchiveSizes[slot - 1]);
  if (size <= free_bytes) {
    int result = 0;
    program.trap.Run(TrapLocation::kBackupCopy,
                     [&] { program.disk.CopyFileKeepDate(file_name, drive + file_name, result); });
    if (result == 0) return Outcome::kNext;
    if (result > 0) {
      ++backup.SkippedArchives;
      SkipNotice(program, backup, slot, "Archive could not be read");
      return Outcome::kNext;
    }
    Command(program, "del " + drive + file_name);
    program.console.Beep();
    program::ClearWorkArea(program);
    return NewDisketteAfterFailedCopy(program, backup) ? Outcome::kAgain : Outcome::kGiveUp;
  }
  if (free_bytes >= kSliceThreshold) {
    if (Slice(program, file_name)) return Outcome::kNext;
    backup.UnfinishedArchive = file_name;
    return Outcome::kGiveUp;
  }
  program::ClearWorkArea(program);
  program.console.Beep();
  return FullDisketteAnswered(program) ? Outcome::kAgain : Outcome::kGiveUp;
}

void WriteDiskettes(Program& program, BackupState& backup) {
  auto& state = program.state;
  if (state.AbortFlag != 0) return;
  if (backup.DisketteCount > 1) {
    program::ClearWorkArea(program);
    ui::PrintCentered(program.console, "Insert diskette 1", 11);
    ui::PrintCentered(program.console, "Press any key to continue", 13);
    program::WaitKey(program);
  }
  ShowCopying(program, 12);
  WriteControlFileCopy(program, backup);
  for (int slot = 1; slot <= backup.BuiltCount;) {
    switch (WriteArchive(program, backup, slot)) {
      case Outcome::kNext:
        ++slot;
        break;
      case Outcome::kAgain:
        break;
      case Outcome::kGiveUp:
        state.AbortFlag = 1;
        return;
    }
  }
}

// A backup that built no archive at all ends with the reason of its first archive.
void NoArchiveToWrite(Program& program, BackupState& backup) {
  if (backup.BuiltCount == 0) return;
  const std::string& spec = backup.BuiltSources[0];
  const std::string& reason = backup.NotBuiltReasons[0];
  backup.NoArchiveReason = reason.empty() ? MissingReason(program, spec) : reason;
  backup.NoArchiveSource = spec.substr(0, kLongestShownText);
}

}  // namespace

void WriteBackupDiskettes(Program& program, BackupState& backup) {
  try {
    ReadDayLabel(program, backup);
    RedrawBaseScreen(program);
    FormatQuestion(program, backup, DisketteTurn::kFirstDiskette);
    if (program.state.AbortFlag != 0) return;
    PlanDiskettes(program, backup);
    if (backup.NoArchiveBuilt) return NoArchiveToWrite(program, backup);
    WriteDiskettes(program, backup);
  } catch (const program::StepAbandoned&) {
    // A step given up at the trap's disk-full prompt: the diskettes are not whole.
    program.state.AbortFlag = 1;
  }
}

}  // namespace backup
