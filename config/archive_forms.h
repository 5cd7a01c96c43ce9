// SPDX-License-Identifier: MIT
// The archive entry forms of the archive editor, run on its edit screen: AddArchive asks for a
// new archive field by field; the archive form edits the four parts of a stored archive
// (change mode) or of a new one that was not confirmed (re-edit mode).
#pragma once

#include <string>
#include <string_view>

#include "program/archive_table.h"
#include "program/program.h"

namespace config {

// An archive as the forms enter it. The source spec is letter + ":" + directory + pattern.
struct ArchiveParts {
  std::string letter;     // the drive letter as typed, or empty
  std::string directory;  // with its leading and closing "\" once entered
  std::string pattern;
  std::string name;
  std::string SourceSpec() const { return letter + ":" + directory + pattern; }
};

// Splits a stored archive the way the change form loads it.
ArchiveParts SplitArchive(const program::ArchiveEntry& entry);

// Whether a typed text can stand in the control file as it is written: a comma would split
// the field, and a double quote where a field starts would make the reader run on to the next
// quote. `starts_field` is true for the parts that begin a field (drive letter, backup name).
bool FitsControlFile(std::string_view text, bool starts_field);

// The archive, other than slot `own_slot`, whose backup name begins with the same four
// characters as `name` (case aside), so that both would build one archive file; 0 for none.
// Empty names are told apart when the control file is read.
int EntrySharingName(const program::ProgramState& state, const std::string& name, int own_slot);

// Adds an archive after the last one; ends with page 0 active and visible.
void AddArchive(program::Program& program);
// Change mode on slot `slot`; true when the changed archive was stored.
bool ChangeArchiveForm(program::Program& program, int slot);
// Re-edit mode; true when confirmed, with `parts` as they now stand. Stores nothing.
bool ReEditArchiveForm(program::Program& program, ArchiveParts& parts);

}  // namespace config
