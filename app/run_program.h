// SPDX-License-Identifier: MIT
// One whole run of the program: start-up, the main menu and shut-down.
#pragma once

#include "program/program.h"

namespace app {

// Returns the exit code. A stop of the error trap leaves as program::ProgramStop.
int RunProgram(program::Program& program);

}  // namespace app
