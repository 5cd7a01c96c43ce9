// The main menu's loop: the keys of the main menu and the operations it starts.
#pragma once

#include "program/program.h"

namespace app {

// Runs the main menu drawn by DrawMainMenu until Esc or Quit.
void RunMainMenu(program::Program& program);

}  // namespace app
