// SPDX-License-Identifier: MIT
// The outside programs' own screen: cleared to yellow on black before a tool runs, and held
// after one that failed, so that what it reported is read before the program's screen returns.
// A tool that succeeded leaves no key to press.
#pragma once

#include "program/program.h"

namespace program {

void ClearToolScreen(Program& program);
// "Press any key to continue" under the tool's last line, and a key.
void HoldToolScreen(Program& program);
// Holds the screen when `status`, a tool's exit code, says it failed; gives `status` back.
int HoldIfFailed(Program& program, int status);

}  // namespace program
