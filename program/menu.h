// SPDX-License-Identifier: MIT
// The routines every menu and prompt of the program shares.
#pragma once

#include "program/program.h"

namespace program {

// Move the highlight of the current menu (MenuLabels, MenuRow, MenuCount, MenuColumn), with
// wrap-around; item k stands on row 10 + k.
void MenuUp(Program& program);
void MenuDown(Program& program);
// "[Press F1 for Help]" over the bottom border of the main window, in the work area's colours.
void DrawHelpHint(Program& program);
// Restores the window's bottom border under the F1 hint and blanks the prompt rows 11 to 15.
void ClearWorkArea(Program& program);
// The "Floppy is" box at the bottom left, on WindowSpec.page.
void DrawStatusBox(Program& program);
// Writes the box's text "Floppy is " + FloppyDrive again, in the box's colours, which stay set.
void PrintFloppyDrive(Program& program);
// FloppyDrive becomes "a:" unless it starts with A or B.
void NormaliseFloppyDrive(Program& program);

}  // namespace program
