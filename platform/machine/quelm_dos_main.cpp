// SPDX-License-Identifier: MIT
// quelm-dos: the machine's command interpreter on its own. "quelm-dos /C LINE" runs one line;
// without arguments it prompts until "exit". On a terminal it takes the screen; on pipes it
// reads standard input and writes standard output, so that scripts can drive it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "platform/core/command_line.h"
#include "platform/machine/exit_signals.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_lock.h"
#include "platform/machine/stdio_console.h"
#include "platform/shell/exit_codes.h"
#include "platform/shell/interpreter.h"
#include "platform/terminal/terminal_console.h"

namespace {

const std::string kHelpText =
    "The QUELM machine's command interpreter on its own, on the machine that quelm uses.\n"
    "With /C it runs COMMAND LINE and ends; without arguments it prompts (C:\\>) until exit.\n"
    "On a terminal it takes the screen; on pipes it reads standard input and writes standard\n"
    "output. Commands: dir, copy, del, md, rd, cd, date, format, lha, slice, splice, exit.\n\n" +
    std::string(platform::kMachineEnvironmentHelp) +
    "\nExit status: with /C, the line's own (0 when it did all it was asked to; the codes of the\n"
    "programs are in the manual); without, 0 when the session ended. Of quelm-dos itself, with\n"
    "a message on standard error: 1 when the machine failed, 2 for a wrong argument or setting\n"
    "or a machine in use.\n\n"
    "See quelm-dos(1) for more.\n";

const platform::ProgramHelp kHelp{"quelm-dos", "[/C COMMAND LINE]", kHelpText};

std::unique_ptr<platform::ConsoleDevice> OpenConsole() {
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO))
    return std::make_unique<platform::terminal::TerminalConsole>();
  return std::make_unique<platform::StdioConsole>();
}

}  // namespace

int main(int argc, char** argv) {
  platform::ExitSignals signals;
  if (auto answered = platform::AnswerHelpOrVersion(argc, argv, kHelp, std::cout)) return *answered;
  std::optional<std::string> line;
  if (argc > 1) {
    const std::string first = argv[1];
    if (first != "/C" && first != "/c")
      return platform::RefuseArguments(kHelp, "unknown argument '" + first + "'", std::cerr);
    line = "";
    for (int i = 2; i < argc; ++i) *line += (i > 2 ? " " : "") + std::string(argv[i]);
  }
  try {
    const platform::MachineLock lock(platform::MachineHome(platform::HostEnvironment));
    const platform::MachineSettings settings =
        platform::SettingsFromEnvironment(platform::HostEnvironment);
    for (const std::string& notice : settings.notices)
      std::fprintf(stderr, "quelm-dos: %s\n", notice.c_str());
    auto console = OpenConsole();
    auto* held = dynamic_cast<platform::StdioConsole*>(console.get());
    platform::Machine machine(settings, *console);
    // On a signal the output written so far is not lost.
    const platform::ExitSignals::Scope unwind(signals, [&machine, held] {
      machine.dos().RemoveTemporaries();
      if (held) held->FlushAtExit();
    });
    try {
      // A script learns from the status whether its line did all it was asked to.
      if (line) return machine.RunInterpreterLine(*line);
      machine.RunInteractive();
    } catch (const platform::EndOfInput&) {
      // A line whose program still waited for an answer did not do all it was asked to.
      if (line) return platform::shell::exitcode::kAbandoned;
    }
  } catch (const platform::MachineConfigError& error) {
    std::fprintf(stderr, "quelm-dos: %s\n", error.what());
    return 2;
  } catch (const platform::MachineInUse& error) {
    std::fprintf(stderr, "quelm-dos: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quelm-dos: %s\n", error.what());
    return 1;
  }
  return 0;
}
