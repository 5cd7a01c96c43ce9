// SPDX-License-Identifier: MIT
#include "platform/shell/internal_commands.h"

#include <array>
#include <utility>

#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/shell/exit_codes.h"

namespace platform::shell {
namespace {

constexpr std::array<std::pair<std::string_view, InternalCommand>, 15> kCommands = {{
    {"CD", ChangeDirectoryCommand},
    {"CHDIR", ChangeDirectoryCommand},
    {"MD", MakeDirectoryCommand},
    {"MKDIR", MakeDirectoryCommand},
    {"RD", RemoveDirectoryCommand},
    {"RMDIR", RemoveDirectoryCommand},
    {"DEL", DeleteCommand},
    {"ERASE", DeleteCommand},
    {"COPY", CopyCommand},
    {"TYPE", TypeCommand},
    {"IF", IfCommand},
    {"DATE", DateCommand},
    {"DIR", DirCommand},
    {"ECHO", EchoCommand},
    {"VERIFY", VerifyCommand},
}};

}  // namespace

InternalCommand FindInternal(std::string_view name) {
  for (const auto& [command_name, command] : kCommands)
    if (command_name == name) return command;
  return nullptr;
}

std::optional<std::string> RequiredArgument(CommandContext& context, std::string_view tail) {
  const std::size_t start = tail.find_first_not_of(" \t,");
  if (start == std::string_view::npos) {
    context.status = exitcode::kCommandFailed;
    context.out.Write("Required parameter missing\r\n");
    return std::nullopt;
  }
  const std::size_t end = tail.find_first_of(" \t,", start);
  return std::string(tail.substr(start, end == std::string_view::npos ? end : end - start));
}

void ReportFailure(CommandContext& context, const DosError& error, std::string_view message) {
  context.status = exitcode::kCommandFailed;
  if (doserr::Critical(error.code())) return;
  context.out.Write(error.code() == doserr::kInvalidDrive
                        ? std::string(DosErrorText(doserr::kInvalidDrive)) + "\r\n"
                        : std::string(message) + "\r\n");
}

PatternParts SplitPattern(std::string_view pattern) {
  const PathParts cut = SplitPath(pattern, kDosOrSlashSeparators);
  return {std::string(cut.folder), std::string(cut.name)};
}

}  // namespace platform::shell
