// SPDX-License-Identifier: MIT
// The interpreter's internal commands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/calendar.h"
#include "platform/core/timer.h"
#include "platform/core/tty.h"
#include "platform/dos/dos.h"
#include "platform/shell/program.h"

namespace platform::shell {

struct CommandContext {
  dos::Dos& dos;
  Tty& console;
  Input& in;
  Output& out;
  Calendar& calendar;
  Timer& timer;
  // Runs a command (without redirections) with this context's input and output: `if exist`.
  // Gives back its exit code.
  std::function<int(std::string_view command)> run;
  // The command's exit code: set to kCommandFailed by a command that failed.
  int status = 0;
};

using InternalCommand = void (*)(CommandContext& context, std::string_view tail);

// By upper-case name ("CD", "DIR"); nullptr for a name that is not internal.
InternalCommand FindInternal(std::string_view name);

// "X:" as a command: makes drive X current.
void ChangeDrive(CommandContext& context, char letter);

void ChangeDirectoryCommand(CommandContext& context, std::string_view tail);
void MakeDirectoryCommand(CommandContext& context, std::string_view tail);
void RemoveDirectoryCommand(CommandContext& context, std::string_view tail);
void DeleteCommand(CommandContext& context, std::string_view tail);
void CopyCommand(CommandContext& context, std::string_view tail);
void TypeCommand(CommandContext& context, std::string_view tail);
void IfCommand(CommandContext& context, std::string_view tail);
void DateCommand(CommandContext& context, std::string_view tail);
void DirCommand(CommandContext& context, std::string_view tail);
void EchoCommand(CommandContext& context, std::string_view tail);
void VerifyCommand(CommandContext& context, std::string_view tail);

// The first argument of the tail; without one, "Required parameter missing" and nothing.
std::optional<std::string> RequiredArgument(CommandContext& context, std::string_view tail);
// Writes a command's failure message (a drive that is not ready has had its prompt already)
// and marks the command as failed.
void ReportFailure(CommandContext& context, const DosError& error, std::string_view message);

// A DOS pattern's folder part with its trailing separator ("A:", "C:\DATA\", "") and its name.
struct PatternParts {
  std::string folder;
  std::string name;
};
PatternParts SplitPattern(std::string_view pattern);

}  // namespace platform::shell
