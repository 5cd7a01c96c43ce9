// quelm-dos: the machine's command interpreter on its own. "quelm-dos /C LINE" runs one line;
// without arguments it prompts until "exit". On a terminal it takes the screen; on pipes it
// reads standard input and writes standard output, so that scripts can drive it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/stdio_console.h"
#include "platform/shell/interpreter.h"
#include "platform/terminal/terminal_console.h"

namespace {

std::optional<std::string> HostEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::unique_ptr<platform::ConsoleDevice> OpenConsole() {
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO))
    return std::make_unique<platform::terminal::TerminalConsole>();
  return std::make_unique<platform::StdioConsole>();
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> line;
  if (argc > 1) {
    const std::string first = argv[1];
    if (first != "/C" && first != "/c") {
      std::fprintf(stderr, "usage: quelm-dos [/C COMMAND LINE]\n");
      return 2;
    }
    line = "";
    for (int i = 2; i < argc; ++i) *line += (i > 2 ? " " : "") + std::string(argv[i]);
  }
  try {
    const platform::MachineSettings settings = platform::SettingsFromEnvironment(HostEnvironment);
    for (const std::string& notice : settings.notices)
      std::fprintf(stderr, "quelm-dos: %s\n", notice.c_str());
    auto console = OpenConsole();
    platform::Machine machine(settings, *console);
    try {
      if (line)
        machine.RunInterpreterLine(*line);
      else
        machine.RunInteractive();
    } catch (const platform::shell::EndOfInput&) {
    }
  } catch (const platform::MachineConfigError& error) {
    std::fprintf(stderr, "quelm-dos: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quelm-dos: %s\n", error.what());
    return 1;
  }
  return 0;
}
