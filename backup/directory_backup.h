// SPDX-License-Identifier: MIT
// "Backup Directory": one directory, outside the archive table, backed up on the fly.
#pragma once

#include "backup/backup_state.h"

namespace backup {

// Asks for drive, directory, files and backup name; sets OneDirectory and the scope, or
// AbortFlag when the user gives up.
void DirectoryBackupDialog(Program& program, BackupState& backup);

}  // namespace backup
