// SPDX-License-Identifier: MIT
// The lha command line: a command letter, switches, the archive's name and the rest of the
// line as one argument (a source spec or a member's name, blanks inside kept).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/errors.h"
#include "platform/programs/archiver/lzh_reader.h"
#include "platform/shell/exit_codes.h"
#include "platform/shell/program.h"

namespace platform::programs {

class DosFile;
class KeptListings;

struct LhaCommand {
  char command = 0;    // 'a', 'e' or 'l', lower case
  bool paths = false;  // /x: store and restore folder paths
  // /s:FOLDER (lha a): folders never archived, as typed; a backup's own work folder.
  std::vector<std::string> skipped;
  std::string archive;  // with ".LZH" added when the name has no extension
  std::string rest;     // trailing blanks dropped
};

std::optional<LhaCommand> ParseLhaCommand(std::string_view tail);

// Where `lha a` gets its cores from; benchmarks set it.
struct AddOptions {
  unsigned threads = 0;  // 0: every core the process may run on
};

int LhaAdd(shell::ProgramContext& context, const LhaCommand& command, const AddOptions& options);
// With `kept`, the archive's listing is kept there once its headers have been walked to the end;
// lha e looks there first for a member named on its command line.
int LhaList(shell::ProgramContext& context, const LhaCommand& command,
            KeptListings* kept = nullptr);
int LhaExtract(shell::ProgramContext& context, const LhaCommand& command,
               KeptListings* kept = nullptr);

// Opens the command's archive and runs `body` on its reader and its file; a missing,
// unreadable, damaged or foreign archive gives its message and kDamaged (kFailed for a DOS
// failure).
int WithArchive(shell::ProgramContext& context, const LhaCommand& command,
                const std::function<int(LzhReader&, DosFile&)>& body);

// The archive's file name as a progress line names it: "DOCS1224.LZH".
std::string ArchiveName(const LhaCommand& command);

}  // namespace platform::programs
