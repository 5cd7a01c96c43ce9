// The Options menu: change the floppy drive, edit the archives, save on leaving.
#pragma once

#include <string>
#include <vector>

#include "app/program.h"

namespace config {

void OptionsMenu(app::Program& program);
// Asks for the floppy drive (A or B, either case); always leaves DoneFlag set.
void ChangeFloppyDrive(app::Program& program);
// Asks whether to save the pending changes; only "Y" saves.
void AskToSave(app::Program& program);

// What the Options menu and the Edit Archives menu share.
// Item 1 highlighted on row 11, the rest below it at column 32; the labels become the current
// menu with the highlight on item 1.
void DrawMenuItems(app::Program& program, const std::vector<std::string>& labels);
// Waits for a key and keeps it in LastKey.
void WaitKey(app::Program& program);
// The blinking answer mark "_" in `foreground` at (row, column), then WaitKey.
void AwaitAnswer(app::Program& program, int foreground, int row, int column);
// The upper-case form of an ordinary key, or 0 for an extended key.
char UpperKey(const std::string& key);

}  // namespace config
