// SPDX-License-Identifier: MIT
// The Options menu: change the floppy drive, edit the archives, save on leaving.
#pragma once

#include "program/program.h"

namespace config {

// Runs the menu over the main menu's items, which its caller draws again when it is left.
void OptionsMenu(program::Program& program);
// Asks for the floppy drive (A or B, either case); always leaves DoneFlag set.
void ChangeFloppyDrive(program::Program& program);
// Asks whether to save the pending changes; only "Y" saves.
void AskToSave(program::Program& program);

}  // namespace config
