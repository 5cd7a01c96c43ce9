// SPDX-License-Identifier: MIT
// The day's diskette, the plan and the writing of the control file and the archives.
#pragma once

#include "backup/backup_state.h"

namespace backup {

// Asks for the day's diskette (formatting it on request), plans and prepares every diskette,
// then writes the control file and the archives, cutting with the slice tool an archive that
// does not fit; AbortFlag when the backup is given up.
void WriteBackupDiskettes(Program& program, BackupState& backup);

}  // namespace backup
