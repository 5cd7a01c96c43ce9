// SPDX-License-Identifier: MIT
#include "platform/programs/common/messages.h"

#include "platform/shell/exit_codes.h"

namespace platform::programs {

// A line is one line: the names in it show as glyphs, whatever codes they hold.
void Say(shell::ProgramContext& context, std::string_view line) {
  context.console.WriteGlyphs(line);
  context.console.Write("\r\n");
}

std::string DosMessage(const DosError& error) {
  std::string text(DosErrorText(error.code()));
  if (!error.subject().empty()) text += " - " + error.subject();
  return text;
}

int ExitCodeOf(const DosError& error) {
  return error.code() == doserr::kDiskFull ? shell::exitcode::kDiskFull : shell::exitcode::kFailed;
}

}  // namespace platform::programs
