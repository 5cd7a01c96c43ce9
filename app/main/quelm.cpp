// SPDX-License-Identifier: MIT
// quelm: the program, full screen on the user's terminal, on the machine the environment
// configures. Exit status 0 when the user leaves the main menu, 2 on a stop.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/run_program.h"
#include "platform/core/command_line.h"
#include "platform/core/outcome.h"
#include "platform/machine/exit_signals.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_lock.h"
#include "platform/terminal/terminal_console.h"
#include "program/session.h"
#include "program/work_directory.h"
#include "ui/console.h"

namespace {

constexpr int kStopped = 2;

const std::string kHelpText =
    "QUELM, the daily backup utility, full screen in this terminal on a small DOS machine of its\n"
    "own: a hard disk C:, a floppy drive A: with a box of diskettes, further drives as set.\n"
    "It takes no other arguments.\n\n" +
    std::string(platform::kMachineEnvironmentHelp) +
    "  TERM                the terminal (one that cannot move its cursor, such as dumb, is\n"
    "                      refused)\n"
    "  NO_COLOR            set and not empty: the screen without colour, as on a monochrome\n"
    "                      adapter\n"
    "\nInside the program, F12 opens the machine's diskette panel (quelm-drive does the same\n"
    "from another terminal). A terminal of more than 25 rows shows the diskette in each drive\n"
    "on the row under the screen.\n\n"
    "Exit status: 0 when you leave the main menu, 2 when the program stops on an error or\n"
    "cannot start.\n\n"
    "See quelm(1) for the keys, the files under the machine's folder and an example.\n";

const platform::ProgramHelp kHelp{"quelm", "[--help | --version]", kHelpText};

// Runs the program: its exit status, or the words of its stop. The terminal is restored when
// this returns, before anything is written to the standard error.
platform::Outcome<int> RunOnTerminal(const platform::MachineSettings& settings,
                                     platform::ExitSignals& signals) {
  std::unique_ptr<platform::terminal::TerminalConsole> terminal;
  try {
    terminal = std::make_unique<platform::terminal::TerminalConsole>();
  } catch (const std::exception& e) {
    return platform::Refusal{e.what()};
  }
  try {
    platform::Machine machine(settings, *terminal);
    ui::Console console(*terminal);
    program::Session session(machine, console);
    const platform::ExitSignals::Scope unwind(
        signals, [&session] { program::ClearLeftovers(session.program()); });
    return app::RunProgram(session.program());
  } catch (const program::ProgramStop& stop) {
    return platform::Refusal{stop.Words()};
  } catch (const std::exception& e) {
    return platform::Refusal{e.what()};
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::ExitSignals signals;
  if (auto answered = platform::AnswerHelpOrVersion(argc, argv, kHelp, std::cout)) return *answered;
  if (argc > 1)
    return platform::RefuseArguments(
        kHelp, "takes no arguments (the machine is configured from QUELM_* variables)", std::cerr);
  std::optional<platform::MachineLock> lock;
  platform::MachineSettings settings;
  try {
    lock.emplace(platform::MachineHome(platform::HostEnvironment));
    settings = platform::SettingsFromEnvironment(platform::HostEnvironment);
    for (const std::string& notice : settings.notices) std::cerr << "quelm: " << notice << '\n';
  } catch (const std::runtime_error& e) {
    std::cerr << "quelm: " << e.what() << '\n';
    return kStopped;
  }
  const platform::Outcome<int> run = RunOnTerminal(settings, signals);
  if (run) return *run;
  std::cerr << "quelm: " << run.refusal() << '\n';
  return kStopped;
}
