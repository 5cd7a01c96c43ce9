// SPDX-License-Identifier: MIT
#include "backup/diskette_plan.h"

#include <cctype>

#include "backup/backup_steps.h"
#include "backup/format_question.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "program/menu.h"
#include "sys/disk_services.h"
#include "sys/text_files.h"

namespace backup {
namespace {

// Adds the sizes of the archives that "dir *.lzh" lists; the slots of the archives listed get
// their size texts.
double ReadArchiveListing(Program& program, BackupState& backup) {
  double total = 0;
  ReadListing(program, [&](const std::string& field) {
    if (Columns(field, 10, 12) != "LZH") return;
    const std::string size = Columns(field, 14, 22);
    total += SizeValue(size);
    if (const int slot = FindBuiltArchive(backup, Trimmed(Columns(field, 1, 8)))) {
      backup.ArchiveSizes[slot - 1] = size;
    }
  });
  return total;
}

}  // namespace

// Counting up from 1 while the count is below the quotient.
int DisketteCountFor(double total, double capacity) {
  if (capacity <= 0) return 1;
  int count = 1;
  while (count < total / capacity) ++count;
  return count;
}

double SizeValue(const std::string& text) {
  double value = 0;
  std::size_t at = text.find_first_not_of(' ');
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    value = value * 10 + (text[at] - '0');
  }
  return value;
}

DisketteFigures MeasureDiskette(Program& program) {
  return MeasureDrive(program, program.state.FloppyDrive);
}

int FindBuiltArchive(const BackupState& backup, const std::string& listed_name) {
  for (int slot = 1; slot <= backup.BuiltCount; ++slot) {
    if (platform::UpperCase(backup.BuiltArchives[slot - 1]) == platform::UpperCase(listed_name))
      return slot;
  }
  return 0;
}

void EmptyDiskette(Program& program) {
  program.trap.Run(TrapLocation::kBackupEmptyDiskette, [&] {
    try {
      program.files.Kill(program.state.FloppyDrive + "*.*");
    } catch (const platform::RunTimeError& error) {
      if (error.code() != platform::rterr::kFileNotFound) throw;
    }
  });
}

void PlanDiskettes(Program& program, BackupState& backup) {
  auto& state = program.state;
  program::ClearWorkArea(program);
  BlinkingNotice(program, "Working...", 11);
  DisketteFigures figures = MeasureDiskette(program);
  if (state.AbortFlag != 0) return;
  backup.BytesPerCluster = figures.bytes_per_cluster;
  if (figures.capacity <= 0) {
    state.AbortFlag = 1;  // no diskette drive of that letter
    return;
  }
  Command(program, "dir *.lzh > dir.lst");
  backup.ArchiveSizes.fill({});
  const double total = ReadArchiveListing(program, backup);
  if (total == 0) {
    backup.NoArchiveBuilt = true;
    state.AbortFlag = 1;
    return;
  }
  backup.DisketteCount = DisketteCountFor(total, figures.capacity);
  for (int number = 1; number <= backup.DisketteCount; ++number) {
    if (number >= 2) {
      FormatQuestion(program, backup, DisketteTurn::kNextDiskette, number, backup.DisketteCount);
      if (state.AbortFlag != 0) return;
    }
    figures = MeasureDiskette(program);
    if (state.AbortFlag != 0) return;
    backup.BytesPerCluster = figures.bytes_per_cluster;
    if (figures.free_bytes != figures.capacity) EmptyDiskette(program);
    program::ClearWorkArea(program);
  }
}

}  // namespace backup
