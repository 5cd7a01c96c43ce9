// SPDX-License-Identifier: MIT
// The machine's archiver (lha) as a DOS program.
#pragma once

#include "platform/shell/program.h"

namespace platform::programs {

// lha a /x NAME SPEC, lha l NAME, lha e /x NAME [FILE]
int Lha(shell::ProgramContext& context);

}  // namespace platform::programs
