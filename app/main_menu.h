// SPDX-License-Identifier: MIT
// The main menu's loop: the keys of the main menu and the operations it starts.
#pragma once

#include "program/program.h"

namespace app {

// Draws the main menu and runs it until Esc or Quit.
void RunMainMenu(program::Program& program);

}  // namespace app
