// SPDX-License-Identifier: MIT
#include "restore/destination_drive.h"

#include <cctype>
#include <optional>

#include "platform/core/errors.h"
#include "restore/restore_steps.h"
#include "sys/text_files.h"

namespace restore {
namespace {

constexpr std::size_t kDateLength = 4;
constexpr const char* kControlCopy =
    "quelmarc.dat";  // the month and the day at the end of an archive name

// The drive letter and colon that begin a source spec after its leading blanks, if any.
std::optional<std::string> DriveOf(const std::string& spec) {
  const std::size_t start = spec.find_first_not_of(' ');
  if (start == std::string::npos || spec.size() < start + 2) return std::nullopt;
  const std::string drive = spec.substr(start, 2);
  if (!std::isalpha(static_cast<unsigned char>(drive[0])) || drive[1] != ':') return std::nullopt;
  return drive;
}

// The table entry the archive was built from, by its backup name; 0 when none matches.
int EntryByName(const std::array<program::ArchiveEntry, program::kArchiveSlots>& table, int count,
                const std::string& archive) {
  if (archive.size() <= kDateLength) return 0;
  const std::string stem = UpperCase(archive.substr(0, archive.size() - kDateLength));
  for (int k = 1; k <= count; ++k) {
    if (UpperCase(table[k - 1].BackupName.substr(0, 4)) == stem) return k;
  }
  return 0;
}

}  // namespace

std::string ChooseDestinationDrive(const program::ProgramState& state, const DisketteCopy& copy) {
  const std::string archive = ArchiveName(state);
  int entry = EntryByName(state.ArchiveTable, state.ArchiveCount, archive);
  if (entry == 0) {
    if (const int copied = EntryByName(copy.table, copy.count, archive); copied != 0)
      return DriveOf(copy.table[copied - 1].SourceSpec).value_or("c:");
  }
  if (entry == 0 && state.ChosenPosition >= 1 && state.ChosenPosition <= state.ArchiveCount) {
    entry = state.ChosenPosition;
  }
  if (entry == 0) return "c:";
  return DriveOf(state.ArchiveTable[entry - 1].SourceSpec).value_or("c:");
}

DisketteCopy ReadDisketteCopy(program::Program& program) {
  using Mode = sys::TextFiles::Mode;
  DisketteCopy copy;
  std::string floppy, mode;
  try {
    const auto file =
        program.files.Open(program.state.FloppyDrive + "\\" + kControlCopy, Mode::kInput);
    try {
      program::ReadControlFields([&] { return program.files.ReadField(file); },
                                 [&] { return program.files.OnlyBlankLinesLeft(file); },
                                 {floppy, mode, copy.table, copy.count});
    } catch (const platform::RunTimeError&) {
      copy.count = 0;  // a copy cut short is not trusted
    }
    program.files.Close(file);
  } catch (const platform::RunTimeError&) {
    // No copy on this diskette, or none that can be read: the table alone decides.
  }
  return copy;
}

}  // namespace restore
