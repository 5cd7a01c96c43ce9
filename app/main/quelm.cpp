// quelm: the program, full screen on the user's terminal, on the machine the environment
// configures. Exit status 0 when the user leaves the main menu, 2 on a stop.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/main/environment.h"
#include "app/run_program.h"
#include "platform/machine/machine.h"
#include "platform/terminal/terminal_console.h"
#include "program/session.h"
#include "ui/console.h"

namespace {

constexpr int kStopped = 2;

// Runs the program; the terminal is restored when this returns, before anything is written
// to the standard error.
int RunOnTerminal(const platform::MachineSettings& settings, std::string& failure) {
  std::unique_ptr<platform::terminal::TerminalConsole> terminal;
  try {
    terminal = std::make_unique<platform::terminal::TerminalConsole>();
  } catch (const std::exception& e) {
    failure = e.what();
    return kStopped;
  }
  try {
    platform::Machine machine(settings, *terminal);
    ui::Console console(*terminal);
    program::Session session(machine, console);
    return app::RunProgram(session.program());
  } catch (const program::ProgramStop& stop) {
    failure = stop.Words();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  return kStopped;
}

}  // namespace

int main(int argc, char**) {
  if (argc > 1) {
    std::cerr << "quelm: takes no arguments (the machine is configured from QUELM_* variables)\n";
    return kStopped;
  }
  platform::MachineSettings settings;
  try {
    settings = platform::SettingsFromEnvironment(app::HostEnvironment);
    for (const std::string& notice : settings.notices) std::cerr << "quelm: " << notice << '\n';
  } catch (const platform::MachineConfigError& e) {
    std::cerr << "quelm: " << e.what() << '\n';
    return kStopped;
  }
  std::string failure;
  const int status = RunOnTerminal(settings, failure);
  if (!failure.empty()) std::cerr << "quelm: " << failure << '\n';
  return status;
}
