// The operations the main menu starts; each runs to its end and returns to the menu.
#pragma once

#include "app/program.h"

namespace backup {
void RunBackup(app::Program& program);
}

namespace restore {
void RunRestore(app::Program& program);
}
