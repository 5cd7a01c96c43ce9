// SPDX-License-Identifier: MIT
// The archiver's entry point.
#include "platform/programs/archiver/archiver.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/common/messages.h"

namespace platform::programs {

int Lha(shell::ProgramContext& context) {
  const auto command = ParseLhaCommand(context.tail);
  if (!command) {
    Say(context, "Usage: lha a /x [/s:FOLDER] NAME SPEC | lha l NAME | lha e /x NAME [FILE]");
    return shell::exitcode::kUsage;
  }
  switch (command->command) {
    case 'a':
      return LhaAdd(context, *command, {});
    case 'l':
      return LhaList(context, *command);
    default:
      return LhaExtract(context, *command);
  }
}

}  // namespace platform::programs
