// SPDX-License-Identifier: MIT
// The work directory C:\tmp$$$ and the archives compressed into it.
#pragma once

#include <vector>

#include "backup/backup_state.h"

namespace backup {

// Makes C:\tmp$$$ current, creating it when it is missing; one left by an interrupted backup
// is emptied of its work files and archives first.
void EnterWorkDirectory(Program& program);
// Runs the archiver for one pair into the archive of the backup name and today's month and
// day, and gives that archive its slot in BuiltArchives (one slot per archive file).
void BuildArchive(Program& program, BackupState& backup, const BuildPair& pair);
// Deletes the work files and archives and removes the work directory; C:\ is current after.
void RemoveWorkDirectory(Program& program);

}  // namespace backup
