// The machine's archiver (lha), cutter (slice) and joiner (splice) as DOS programs.
#pragma once

#include "platform/shell/program.h"

namespace platform::programs {

// lha a /x NAME SPEC, lha l NAME, lha e /x NAME [FILE]
int Lha(shell::ProgramContext& context);
// slice NAME.LZH A:
int Slice(shell::ProgramContext& context);
// splice A: [NAME]
int Splice(shell::ProgramContext& context);

}  // namespace platform::programs
