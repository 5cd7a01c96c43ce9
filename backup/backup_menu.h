// SPDX-License-Identifier: MIT
// The Backup menu on page 1: all archives, marked archives, or one directory.
#pragma once

#include "backup/backup_state.h"

namespace backup {

// Sets the scope, or AbortFlag when the user leaves without a backup.
void BackupMenu(Program& program, BackupState& backup);
// The list of backup names in which the user marks the archives to back up (the marks stay in
// MarkedList); AbortFlag when none is marked.
void ArchiveSelection(Program& program);
// Says that there is no archive to back up; always sets AbortFlag.
void NoArchivesNotice(Program& program);

}  // namespace backup
