// SPDX-License-Identifier: MIT
// The archive editor: the Edit Archives menu and its actions, run on the edit screen of
// display page 1, and the screen pieces that the entry forms share with them.
#pragma once

#include <string_view>

#include "program/program.h"

namespace config {

void EditArchivesMenu(program::Program& program);

// The edit screen: banner, archive line (row 8), field rows (9 to 11), message bar (row 12),
// prompt area (13 to 23) and its shade, drawn on page 1, which becomes active and visible.
void EditScreen(program::Program& program);
// Blanks rows 9 to 23 of the panel, keeping the archive line; leaves colours 0 on 15.
void ClearEditArea(program::Program& program);
// Tells that the table is empty, waits for a key and shows page 0 again.
void NoArchivesToEdit(program::Program& program);
// The archive line, row 8: blanked from column 15, or written from `column` in 15 on 1 with
// the cursor hidden. What would pass column 80 is cut off.
void BlankArchiveLine(program::Program& program);
void PrintOnArchiveLine(program::Program& program, int column, std::string_view text);

// Where ChangeArchive and DeleteArchive stand while stepping through the table.
struct ArchiveBrowse {
  int index = 0;         // slot of the archive on the archive line, 0 before the first step
  bool wrapped = false;  // "Last Archive" is showing; the next step starts again at slot 1
};
// Shows the next archive on row 8, or "Last Archive" after the last one.
void ArchiveBrowser(program::Program& program, ArchiveBrowse& browse);

void ChangeArchive(program::Program& program);
void DeleteArchive(program::Program& program);
// Takes slot `slot` out of the table; the archives after it move up in order.
void RemoveArchive(program::ProgramState& state, int slot);

}  // namespace config
