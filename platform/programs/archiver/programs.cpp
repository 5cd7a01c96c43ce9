// SPDX-License-Identifier: MIT
// The archiver's entry point.
#include <memory>

#include "platform/programs/archiver/archiver.h"
#include "platform/programs/archiver/kept_listings.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/common/messages.h"

namespace platform::programs {
namespace {

int RunLha(shell::ProgramContext& context, KeptListings* kept) {
  const auto command = ParseLhaCommand(context.tail);
  if (!command) {
    Say(context, "Usage: lha a /x [/s:FOLDER] NAME SPEC | lha l NAME | lha e /x NAME [FILE]");
    return shell::exitcode::kUsage;
  }
  switch (command->command) {
    case 'a':
      return LhaAdd(context, *command, {});
    case 'l':
      return LhaList(context, *command, kept);
    default:
      return LhaExtract(context, *command, kept);
  }
}

}  // namespace

int Lha(shell::ProgramContext& context) { return RunLha(context, nullptr); }

shell::ProgramEntry MakeLha() {
  return [kept = std::make_shared<KeptListings>()](shell::ProgramContext& context) {
    return RunLha(context, kept.get());
  };
}

}  // namespace platform::programs
