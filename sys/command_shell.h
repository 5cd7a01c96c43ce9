// SPDX-License-Identifier: MIT
// The program's way to the command interpreter: RunCommand hands one command line to the
// machine's interpreter, as "COMSPEC /C line" would.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace sys {

class CommandShell {
 public:
  explicit CommandShell(platform::Machine& machine);

  // At most 124 characters; a longer line raises run-time error 5 before anything runs. An
  // empty line starts the interpreter for interactive use. Gives back the interpreter's exit
  // status: the program's own exit code (platform/shell/exit_codes.h), or an internal
  // command's 0 or 1.
  int RunCommand(const std::string& command_line);
  // Told every command line before it runs (a refused one too).
  void SetObserver(std::function<void(std::string_view command_line)> observer);
  // The machine's date as the run time hands it to a program: "mm-dd-yyyy".
  std::string SystemDate() const;

 private:
  platform::Machine& machine_;
  std::function<void(std::string_view)> observer_;
};

}  // namespace sys
