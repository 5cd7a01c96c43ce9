// SPDX-License-Identifier: MIT
// The control file "c:\quelmarc.dat": line 1 the floppy drive and the backup mode, then one
// line per archive (source spec, backup name), comma-separated, CR LF line ends.
#pragma once

#include "program/program.h"

namespace config {

// Reads FloppyDrive, BackupMode and the archive table, creating the default file first when
// there is none. Leaves C:\ current.
void LoadControlFile(program::Program& program);
// Writes the state back and clears ChangesMade. Leaves C:\ current.
void SaveControlFile(program::Program& program);
// Writes the one line "a:,ASK".
void CreateDefaultControlFile(program::Program& program);

}  // namespace config
