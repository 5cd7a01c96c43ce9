// SPDX-License-Identifier: MIT
#include "platform/core/command_line.h"

#include <string>

#include "platform/core/version.h"

namespace platform {

std::optional<int> AnswerHelpOrVersion(int argc, const char* const* argv, const ProgramHelp& help,
                                       std::ostream& out) {
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == "--help") {
    out << "Usage: " << help.name << ' ' << help.usage << '\n' << help.text;
  } else if (first == "--version") {
    out << help.name << " (QUELM) " << QuelmVersion() << '\n';
  } else {
    return std::nullopt;
  }
  out.flush();
  return 0;
}

int RefuseArguments(const ProgramHelp& help, std::string_view what, std::ostream& err) {
  err << help.name << ": " << what << "\nTry '" << help.name << " --help' for more information.\n";
  err.flush();
  return kUsageStatus;
}

}  // namespace platform
