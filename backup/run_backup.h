// The backup operation, started from the main menu; it runs to its end and returns to the menu.
#pragma once

#include "program/program.h"

namespace backup {

void RunBackup(program::Program& program);

}  // namespace backup
