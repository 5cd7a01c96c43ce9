// SPDX-License-Identifier: MIT
// The program's services on one machine and the program that works through them: what an
// executable or a test builds for one run.
#pragma once

#include "platform/machine/machine.h"
#include "program/error_trap.h"
#include "program/program.h"
#include "sys/command_shell.h"
#include "sys/disk_services.h"
#include "sys/text_files.h"
#include "ui/console.h"

namespace program {

class Session {
 public:
  Session(platform::Machine& machine, ui::Console& console)
      : shell_(machine),
        disk_(machine),
        files_(machine.dos()),
        program_(console, shell_, disk_, files_, trap_) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Program& program() { return program_; }
  sys::CommandShell& shell() { return shell_; }

 private:
  sys::CommandShell shell_;
  sys::DiskServices disk_;
  sys::TextFiles files_;
  ErrorTrap trap_;
  Program program_;
};

}  // namespace program
