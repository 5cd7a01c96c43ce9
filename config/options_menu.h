// The Options menu: change the floppy drive, edit the archives, save on leaving.
#pragma once

#include <string>
#include <vector>

#include "program/program.h"

namespace config {

void OptionsMenu(program::Program& program);
// Asks for the floppy drive (A or B, either case); always leaves DoneFlag set.
void ChangeFloppyDrive(program::Program& program);
// Asks whether to save the pending changes; only "Y" saves.
void AskToSave(program::Program& program);

// What the Options menu and the Edit Archives menu share.
// Item 1 highlighted on row 11, the rest below it at column 32; the labels become the current
// menu with the highlight on item 1.
void DrawMenuItems(program::Program& program, const std::vector<std::string>& labels);

}  // namespace config
