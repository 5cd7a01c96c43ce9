// The program's base screen and its help pages.
#pragma once

#include "program/program.h"

namespace program {

// Draws on the active page and on WindowSpec.page (callers keep them equal, and set
// WindowSpec.page and .mode first).
void DrawSplash(Program& program);
// Shows the help page of HelpTopic over the backdrop on page 2, waits for a key and returns
// with page 0 active and visible, colours black on cyan.
void ShowHelp(Program& program);

}  // namespace program
