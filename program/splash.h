// SPDX-License-Identifier: MIT
// The program's base screen and its help pages.
#pragma once

#include "program/program.h"

namespace program {

// The product name in block letters on rows 1 to 5 from column 18, in the current colours;
// its blanks cover what lies beneath.
void DrawLogo(ui::Console& console);
// Draws on the active page and on WindowSpec.page (callers keep them equal, and set
// WindowSpec.page and .mode first).
void DrawSplash(Program& program);
// Shows the help page of HelpTopic over the backdrop on page 2, waits for a key and returns
// with page 0 active and visible, colours black on cyan.
void ShowHelp(Program& program);

}  // namespace program
