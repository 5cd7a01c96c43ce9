// SPDX-License-Identifier: MIT
// How many diskettes the backup takes, and every one of them made ready before the writing.
#pragma once

#include <string>

#include "backup/backup_state.h"
#include "backup/backup_steps.h"

namespace backup {

// The diskette in the floppy drive.
DisketteFigures MeasureDiskette(Program& program);
// Lists the built archives, sets ArchiveSizes and DisketteCount, and asks for, formats or
// empties each further diskette; AbortFlag when there is nothing to write or the user gives up.
void PlanDiskettes(Program& program, BackupState& backup);
// How many diskettes of `capacity` bytes `total` bytes take: at least 1, and a diskette more only
// past a whole number of them.
int DisketteCountFor(double total, double capacity);
// The slot of the built archive whose name the listing shows as `listed_name` (the name's
// columns, blanks removed), 0 for none.
int FindBuiltArchive(const BackupState& backup, const std::string& listed_name);
// Deletes every file in the root of the floppy drive's diskette; nothing when it holds none.
void EmptyDiskette(Program& program);
// The numeric value of a size text: leading blanks skipped, digits up to the first other
// character; 0 without digits.
double SizeValue(const std::string& text);

}  // namespace backup
