// SPDX-License-Identifier: MIT
// The day of the week, from the command interpreter's date command.
#pragma once

#include "backup/backup_state.h"

namespace backup {

// Sets DayLabel: "Monday Backup" ... "Sunday Backup", or the three characters the date
// command's report holds where the day stands.
void ReadDayLabel(Program& program, BackupState& backup);

}  // namespace backup
