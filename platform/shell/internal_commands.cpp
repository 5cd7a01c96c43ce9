#include "platform/shell/internal_commands.h"

#include <array>
#include <utility>

namespace platform::shell {
namespace {

constexpr std::array<std::pair<std::string_view, InternalCommand>, 14> kCommands = {{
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
}};

}  // namespace

InternalCommand FindInternal(std::string_view name) {
  for (const auto& [command_name, command] : kCommands)
    if (command_name == name) return command;
  return nullptr;
}

PatternParts SplitPattern(std::string_view pattern) {
  const std::size_t cut = pattern.find_last_of("\\/:");
  if (cut == std::string_view::npos) return {"", std::string(pattern)};
  return {std::string(pattern.substr(0, cut + 1)), std::string(pattern.substr(cut + 1))};
}

}  // namespace platform::shell
