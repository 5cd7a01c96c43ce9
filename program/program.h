// SPDX-License-Identifier: MIT
// One run of the program: its state and the services it works through. One object per run,
// handed by reference to every routine.
#pragma once

#include "program/error_trap.h"
#include "program/program_state.h"
#include "ui/console.h"

namespace sys {
class CommandShell;
class DiskServices;
class TextFiles;
}  // namespace sys

namespace program {

struct Program {
  Program(ui::Console& console, sys::CommandShell& shell, sys::DiskServices& disk,
          sys::TextFiles& files, ErrorTrap& trap)
      : console(console), shell(shell), disk(disk), files(files), trap(trap) {}

  ProgramState state;
  ui::Console& console;
  sys::CommandShell& shell;
  sys::DiskServices& disk;
  sys::TextFiles& files;
  ErrorTrap& trap;
};

}  // namespace program
