// SPDX-License-Identifier: MIT
// The machine's archiver (lha) as a DOS program.
#pragma once

#include "platform/shell/program.h"

namespace platform::programs {

// lha a /x NAME SPEC, lha l NAME, lha e /x NAME [FILE]; each run reads the archive afresh.
int Lha(shell::ProgramContext& context);
// lha as the machine runs it: it keeps the listings of the archives it reads for as long as the
// entry lives, so that lha e finds a member named on its command line without walking the
// archive's headers again (see kept_listings.h).
shell::ProgramEntry MakeLha();

}  // namespace platform::programs
