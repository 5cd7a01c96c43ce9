// SPDX-License-Identifier: MIT
// Which drive the chosen backup goes back to.
#pragma once

#include <string>

#include "program/program_state.h"

namespace restore {

// The drive of the archive table's entry whose backup name (its first four characters,
// upper-cased) begins the chosen archive's name before its month and day; without one, the
// entry at the chosen position in the catalogue; without that, or when the entry's source
// spec does not begin with a drive letter and a colon, "c:".
std::string ChooseDestinationDrive(const program::ProgramState& state);

}  // namespace restore
