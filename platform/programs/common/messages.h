// SPDX-License-Identifier: MIT
// What the machine's programs tell their user: a line on the console, a DOS error in words,
// and the exit code a DOS error ends a program with.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/errors.h"
#include "platform/shell/program.h"

namespace platform::programs {

// Messages to the console, one line each.
void Say(shell::ProgramContext& context, std::string_view line);

// The DOS error as the programs report it: "File not found - C:\DATA\X.TXT".
std::string DosMessage(const DosError& error);

// The exit code of a program stopped by `error`: kDiskFull or kFailed.
int ExitCodeOf(const DosError& error);

}  // namespace platform::programs
