// SPDX-License-Identifier: MIT
// The restore operation, started from the main menu; it runs to its end and returns to the menu.
#pragma once

#include "program/program.h"

namespace restore {

void RunRestore(program::Program& program);

}  // namespace restore
