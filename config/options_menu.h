// The Options menu: change the floppy drive, edit the archives, save on leaving.
#pragma once

#include "app/program.h"

namespace config {

void OptionsMenu(app::Program& program);

}  // namespace config
