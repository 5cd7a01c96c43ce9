// Placeholder entry points until the programs land: each says so and fails.
#include "platform/programs/archiver/archiver.h"

namespace platform::programs {

namespace {
int NotReady(shell::ProgramContext& context) {
  context.console.Write(std::string(context.name) + ": not available yet\r\n");
  return 1;
}
}  // namespace

int Lha(shell::ProgramContext& context) { return NotReady(context); }
int Slice(shell::ProgramContext& context) { return NotReady(context); }
int Splice(shell::ProgramContext& context) { return NotReady(context); }

}  // namespace platform::programs
