// SPDX-License-Identifier: MIT
// The backups on a diskette and the choice of one.
#pragma once

#include "program/program.h"

namespace restore {

// Lists the floppy drive into "dir.lst" and keeps every entry whose extension (characters 10
// to 12) is LZH in any case or exactly L01: its first 12 characters go into BackupCatalogue.
void ReadBackupCatalogue(program::Program& program);

// Shows the catalogue on page 1 in a scrolling list and waits for Enter (a choice: ChosenBackup,
// ChosenPosition, SelectionCount 1) or Esc (SelectionCount 0). Returns with page 0 active and
// visible, black on cyan.
void PickBackup(program::Program& program);

}  // namespace restore
