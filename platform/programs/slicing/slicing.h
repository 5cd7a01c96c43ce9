// SPDX-License-Identifier: MIT
// slice and splice: cutting an archive over diskettes into pieces NAME.L01, NAME.L02, ...
// and joining them back, as DOS programs.
#pragma once

#include "platform/shell/program.h"

namespace platform::programs {

// slice NAME.LZH A:
int Slice(shell::ProgramContext& context);
// splice A: [NAME]  (the first piece, NAME.L01, in the drive; the first listed without NAME)
int Splice(shell::ProgramContext& context);

}  // namespace platform::programs
