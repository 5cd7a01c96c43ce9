// SPDX-License-Identifier: MIT
#include "sys/command_shell.h"

#include <cstdio>

#include "platform/core/errors.h"

namespace sys {
namespace {

constexpr std::size_t kLongestLine = 124;

}  // namespace

CommandShell::CommandShell(platform::Machine& machine) : machine_(machine) {}

int CommandShell::RunCommand(const std::string& command_line) {
  // Told first, so that a log shows the line that is refused as well.
  if (observer_) observer_(command_line);
  if (command_line.size() > kLongestLine)
    throw platform::RunTimeError(platform::rterr::kIllegalFunctionCall, command_line);
  if (command_line.empty()) {
    machine_.RunInteractive();
    return 0;
  }
  return machine_.RunInterpreterLine(command_line);
}

void CommandShell::SetObserver(std::function<void(std::string_view)> observer) {
  observer_ = std::move(observer);
}

std::string CommandShell::SystemDate() const {
  const platform::DateTime now = machine_.calendar().Now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

}  // namespace sys
