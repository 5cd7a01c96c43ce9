// SPDX-License-Identifier: MIT
// Which drive the chosen backup goes back to.
#pragma once

#include <array>
#include <string>

#include "program/program.h"
#include "program/program_state.h"

namespace restore {

// The archives of the copy of the control file that a backup writes onto its first diskette.
struct DisketteCopy {
  std::array<program::ArchiveEntry, program::kArchiveSlots> table;
  int count = 0;
};

// The drive of the archive table's entry whose backup name (its first four characters,
// upper-cased) begins the chosen archive's name before its month and day; without one, that of
// the entry of that name in the diskette's copy of the control file (a new machine's table
// knows none of the old backups); without that, the entry at the chosen position in the
// catalogue; without that, or when the entry's source spec does not begin with a drive letter
// and a colon, "c:".
std::string ChooseDestinationDrive(const program::ProgramState& state,
                                   const DisketteCopy& copy = {});

// The copy of the control file on the diskette in the floppy drive; no archives when it is not
// there or cannot be read whole.
DisketteCopy ReadDisketteCopy(program::Program& program);

}  // namespace restore
