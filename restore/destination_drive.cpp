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
int EntryByName(const program::ProgramState& s, const std::string& archive) {
  if (archive.size() <= kDateLength) return 0;
  const std::string stem = UpperCase(archive.substr(0, archive.size() - kDateLength));
  for (int k = 1; k <= s.ArchiveCount; ++k) {
    if (UpperCase(s.ArchiveTable[k - 1].BackupName.substr(0, 4)) == stem) return k;
  }
  return 0;
}

}  // namespace

std::string ChooseDestinationDrive(const program::ProgramState& s) {
  int entry = EntryByName(s, ArchiveName(s));
  if (entry == 0 && s.ChosenPosition >= 1 && s.ChosenPosition <= s.ArchiveCount) {
    entry = s.ChosenPosition;
  }
  if (entry == 0) return "c:";
  return DriveOf(s.ArchiveTable[entry - 1].SourceSpec).value_or("c:");
}

}  // namespace restore
