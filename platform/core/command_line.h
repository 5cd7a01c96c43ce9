// SPDX-License-Identifier: MIT
// What every QUELM program answers on its command line: --help (to standard output, status 0),
// --version, and a wrong argument refused on standard error with a hint and status 2.
#pragma once

#include <optional>
#include <ostream>
#include <string_view>

namespace platform {

// A program's own lines of --help: how it is called, and what follows the first line.
struct ProgramHelp {
  std::string_view name;   // "quelm-dos"
  std::string_view usage;  // what follows the name on the usage line
  std::string_view text;   // the description, options and exit statuses
};

// The status of a command line that the program cannot take.
inline constexpr int kUsageStatus = 2;

// The machine's settings, as every program's --help lists them.
inline constexpr std::string_view kMachineEnvironmentHelp =
    "The machine is configured from the environment:\n"
    "  QUELM_HOME          the machine's folder\n"
    "                      (default ${XDG_DATA_HOME:-$HOME/.local/share}/quelm)\n"
    "  QUELM_DRIVE_C       the host folder that is drive C: (default $QUELM_HOME/C)\n"
    "  QUELM_DRIVE_D ... QUELM_DRIVE_Z\n"
    "                      further hard-disk drives, each a host folder\n"
    "  QUELM_DRIVE_A, QUELM_DRIVE_B\n"
    "                      a floppy drive: box:FOLDER (a box of diskette images), image:FILE\n"
    "                      (one image file), device:/dev/sdX (a real floppy drive), or the\n"
    "                      folder of a removable medium (default A: box:$QUELM_HOME/A, no B:)\n"
    "  QUELM_DISKETTES     how a box keeps its diskettes: images or folders (default images)\n"
    "  QUELM_CLOCK         a fixed start for the clock, YYYY-MM-DDTHH:MM:SS\n"
    "  QUELM_SPEAKER       auto, off, bell or wav:FILE (default auto)\n";

// When the first argument is --help or --version, writes the answer to `out` and gives the
// status 0; otherwise nothing.
std::optional<int> AnswerHelpOrVersion(int argc, const char* const* argv, const ProgramHelp& help,
                                       std::ostream& out);

// Writes "NAME: WHAT" and a hint at --help to `err`, and gives kUsageStatus.
int RefuseArguments(const ProgramHelp& help, std::string_view what, std::ostream& err);

}  // namespace platform
