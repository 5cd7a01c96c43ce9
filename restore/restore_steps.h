// SPDX-License-Identifier: MIT
// What the restore's routines share: its command lines through the error trap, the names taken
// from the chosen backup, the listing reader.
#pragma once

#include <string>
#include <vector>

#include "platform/core/text.h"
#include "program/program.h"
#include "program/trap_locations.h"
#include "program/work_directory.h"

namespace restore {

// The restore's work file: the diskette's directory, then the archive's listing.
inline constexpr const char* kListingFile = "dir.lst";
using program::kWorkDirectory;
using program::TrapLocation;

// One command line through the command interpreter; its exit status.
int Command(program::Program& program, const std::string& line);

// The archive name of ChosenBackup: its first 8 characters, trailing blanks dropped, so that a
// name shorter than 8 still makes one word of name + ".LZH".
std::string ArchiveName(const program::ProgramState& state);
// The one upper-casing of the system.
using platform::UpperCase;
// True when ChosenBackup is a whole archive (it ends in "LZH"), false for a cut one.
bool IsWholeArchive(const program::ProgramState& state);
// Adds what a tool's exit status says of files not restored to FilesNotRestored: a count, or
// kSomeNotRestored for a failure without one (the whole archive's files, or `files` asked for).
void CountNotRestored(program::ProgramState& state, int status, int files = 0);
// True when `name` opens for reading.
bool FileThere(program::Program& program, const std::string& name);

// The lines of "dir.lst" in the current directory, in order, blanks at their start skipped;
// the file is closed and deleted afterwards. Whole lines, so that a comma or a double quote
// in a host file's name, which the archive's listing shows in full, never splits a line or
// runs one into the next: only the columns at the start of a line are read.
std::vector<std::string> ReadListingLines(program::Program& program);

}  // namespace restore
