// SPDX-License-Identifier: MIT
#include "restore/destination_drive.h"

#include <cctype>
#include <optional>

#include "restore/restore_steps.h"

namespace restore {
namespace {

constexpr std::size_t kDateLength = 4;  // the month and the day at the end of an archive name

// The drive letter and colon that begin a source spec after its leading blanks, if any.
std::optional<std::string> DriveOf(const std::string& spec) {
  const std::size_t start = spec.find_first_not_of(' ');
  if (start == std::string::npos || spec.size() < start + 2) return std::nullopt;
  const std::string drive = spec.substr(start, 2);
  if (!std::isalpha(static_cast<unsigned char>(drive[0])) || drive[1] != ':') return std::nullopt;
  return drive;
}

// The table entry the archive was built from, by its backup name; 0 when none matches.
int EntryByName(const program::ProgramState& state, const std::string& archive) {
  if (archive.size() <= kDateLength) return 0;
  const std::string stem = UpperCase(archive.substr(0, archive.size() - kDateLength));
  for (int k = 1; k <= state.ArchiveCount; ++k) {
    if (UpperCase(state.ArchiveTable[k - 1].BackupName.substr(0, 4)) == stem) return k;
  }
  return 0;
}

}  // namespace

std::string ChooseDestinationDrive(const program::ProgramState& state) {
  int entry = EntryByName(state, ArchiveName(state));
  if (entry == 0 && state.ChosenPosition >= 1 && state.ChosenPosition <= state.ArchiveCount) {
    entry = state.ChosenPosition;
  }
  if (entry == 0) return "c:";
  return DriveOf(state.ArchiveTable[entry - 1].SourceSpec).value_or("c:");
}

}  // namespace restore
