// SPDX-License-Identifier: MIT
// The question whether to format the diskette in the drive, and the menu of diskette types.
#pragma once

#include "backup/backup_state.h"

namespace backup {

enum class DisketteTurn { kFirstDiskette, kNextDiskette };

// Asks for the day's diskette (kFirstDiskette) or for diskette `number` of `count`
// (kNextDiskette), and formats it on request. Ends with the diskette formatted, with the user's
// consent to lose its data, or with AbortFlag.
void FormatQuestion(Program& program, BackupState& backup, DisketteTurn turn, int number = 1,
                    int count = 1);
// Sets FormatSwitches from the chosen type, or AbortFlag on Esc.
void SelectDisketteType(Program& program, BackupState& backup);

}  // namespace backup
