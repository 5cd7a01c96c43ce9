// SPDX-License-Identifier: MIT
// The machine's command interpreter, COMMAND.COM's part: one line as "/C" runs it, or an
// interactive prompt. Internal commands (drive change, cd, md, rd, del, copy, if exist, date,
// dir, exit), `<` and `>` redirection, the nul device, and the machine's DOS programs.
// Nothing typed ever reaches a host shell.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/core/calendar.h"
#include "platform/core/timer.h"
#include "platform/core/tty.h"
#include "platform/dos/dos.h"
#include "platform/shell/program.h"

namespace platform::shell {

// Programs by lower-case name without extension ("lha", "format").
using ProgramTable = std::map<std::string, ProgramEntry, std::less<>>;

class Interpreter {
 public:
  Interpreter(dos::Dos& dos, Tty& console, Calendar& calendar, Timer& timer, ProgramTable programs);

  // Runs one command line. Returns false when the line was "exit".
  bool RunLine(std::string_view line);
  // The exit code of the last line run: the program's own, an internal command's 0 or
  // kCommandFailed, kCommandFailed for a line refused or a failure no command reported.
  int status() const { return status_; }
  // Prompts ("C:\>") and runs lines read from the console until "exit" or the end of input.
  void RunInteractive();

 private:
  int Run(std::string_view command, Input& in, Output& out);
  dos::Dos& dos_;
  Tty& console_;
  Calendar& calendar_;
  Timer& timer_;
  ProgramTable programs_;
  int status_ = 0;
};

}  // namespace platform::shell
