// The archive editor: the Edit Archives menu and its actions, run on the edit screen of
// display page 1, and the screen pieces that the entry forms share with them.
#pragma once

#include <string_view>

#include "app/program.h"

namespace config {

void EditArchivesMenu(app::Program& program);

// The edit screen: banner, archive line (row 8), field rows (9 to 11), message bar (row 12),
// prompt area (13 to 23) and its shade, drawn on page 1, which becomes active and visible.
void EditScreen(app::Program& program);
// Blanks rows 9 to 23 of the panel, keeping the archive line; leaves colours 0 on 15.
void ClearEditArea(app::Program& program);
// "Press Esc to abort change" on row 16.
void EscHint(app::Program& program);
// A notice on rows 14 and 15 with a low tone; waits for a key and shows page 0 again.
void ShowNotice(app::Program& program, std::string_view line14, std::string_view line15);
// Tells that the table is empty, waits for a key and shows page 0 again.
void NoArchivesToEdit(app::Program& program);
// The archive line, row 8: blanked from column 15, or written from `column` in 15 on 1 with
// the cursor hidden. What would pass column 80 is cut off.
void BlankArchiveLine(app::Program& program);
void PrintOnArchiveLine(app::Program& program, int column, std::string_view text);
// Ends an action: page 0, with the menu as it was, becomes active and visible.
void ShowMainPage(app::Program& program);

// Where ChangeArchive and DeleteArchive stand while stepping through the table.
struct ArchiveBrowse {
  int index = 0;         // slot of the archive on the archive line, 0 before the first step
  bool wrapped = false;  // "Last Archive" is showing; the next step starts again at slot 1
};
// Shows the next archive on row 8, or "Last Archive" after the last one.
void ArchiveBrowser(app::Program& program, ArchiveBrowse& browse);

void ChangeArchive(app::Program& program);
void DeleteArchive(app::Program& program);
// Takes slot `slot` out of the table; the archives after it move up in order.
void RemoveArchive(app::ProgramState& state, int slot);

}  // namespace config
