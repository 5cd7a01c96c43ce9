#include "config/control_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "program/trap_locations.h"
#include "sys/command_shell.h"
#include "sys/disk_services.h"
#include "sys/text_files.h"

namespace config {
namespace {

using Mode = sys::TextFiles::Mode;
using program::TrapLocation;

constexpr const char* kControlFile = "c:\\quelmarc.dat";
constexpr const char* kControlFileHere = "quelmarc.dat";
// The new file is written completely beside the old one before it takes its place.
constexpr const char* kNewControlFile = "quelmarc.$$$";

void ToRootOfC(program::Program& p) {
  p.trap.Run(TrapLocation::kControlToDriveC, [&] { p.shell.RunCommand("c:"); });
  p.trap.Run(TrapLocation::kControlToRoot, [&] { p.shell.RunCommand("cd\\"); });
}

std::string ReadField(program::Program& p, sys::TextFiles::FileNumber file) {
  return p.trap.Run(TrapLocation::kControlReadField, [&] { return p.files.ReadField(file); });
}

// An empty name becomes UNK1, UNK2, ...; a short one is padded with "-" to four characters.
std::string ArchiveName(std::string name, int& unnamed) {
  if (name.empty()) return "UNK" + std::to_string(unnamed++);
  if (name.size() < 4) name.resize(4, '-');
  return name;
}

void ReadArchives(program::Program& p, sys::TextFiles::FileNumber file) {
  program::ProgramState& s = p.state;
  s.ArchiveCount = 0;
  int unnamed = 1;
  s.FloppyDrive = std::string(platform::Trim(ReadField(p, file), " "));
  s.BackupMode = platform::UpperCase(platform::Trim(ReadField(p, file), " "));
  // Blank lines left at the end of the file end the list like the end of the file does.
  while (s.ArchiveCount < program::kArchiveSlots &&
         !p.trap.Run(TrapLocation::kControlReadField,
                     [&] { return p.files.OnlyBlankLinesLeft(file); })) {
    ++s.ArchiveCount;
    program::ArchiveEntry& entry = s.ArchiveTable[s.ArchiveCount - 1];
    entry.SourceSpec = ReadField(p, file);
    entry.BackupName = ArchiveName(ReadField(p, file), unnamed);
  }
}

// A field as the writer puts it: bare, or in double quotes when it holds a comma, which the
// reader would otherwise split in two. Only a hand-written file can give such a field (the editor
// refuses commas); every other field keeps the plain format. A field with a double quote cannot
// be quoted and stays bare.
std::string Field(const std::string& text) {
  if (text.find(',') == std::string::npos || text.find('"') != std::string::npos) return text;
  return '"' + text + '"';
}

std::string Line(const std::string& first, const std::string& second) {
  return Field(first) + "," + Field(second);
}

// A whole file is one step: a full disk may show only when the last buffer goes out at the
// close, and by then the lines are lost, so a retry writes the file again from its first line.
void WriteWholeFile(program::Program& p, const char* path, const std::vector<std::string>& lines) {
  const auto file = p.files.Open(path, Mode::kOutput);
  try {
    for (const std::string& line : lines) p.files.WriteLine(file, line);
  } catch (const platform::RunTimeError&) {
    try {
      p.files.Close(file);
    } catch (const platform::RunTimeError&) {
      // The write's own failure is the one to report.
    }
    throw;
  }
  p.files.Close(file);
}

std::vector<std::string> ControlLines(const program::ProgramState& s) {
  std::vector<std::string> lines{Line(s.FloppyDrive, s.BackupMode)};
  for (int slot = 1; slot <= s.ArchiveCount; ++slot) {
    const program::ArchiveEntry& entry = s.ArchiveTable[slot - 1];
    lines.push_back(Line(entry.SourceSpec, entry.BackupName));
  }
  return lines;
}

}  // namespace

void LoadControlFile(program::Program& p) {
  p.trap.Routine([&] {
    ToRootOfC(p);
    int exists = 0;
    p.trap.Run(TrapLocation::kControlLookForFile,
               [&] { p.disk.FileExists(kControlFileHere, exists); });
    if (exists == 0) CreateDefaultControlFile(p);
    const auto file = p.trap.Run(TrapLocation::kControlOpen,
                                 [&] { return p.files.Open(kControlFile, Mode::kInput); });
    ReadArchives(p, file);
    p.trap.Run(TrapLocation::kControlClose, [&] { p.files.Close(file); });
  });
}

void CreateDefaultControlFile(program::Program& p) {
  p.trap.Routine([&] {
    p.trap.Run(TrapLocation::kControlWriteDefault,
               [&] { WriteWholeFile(p, kControlFile, {"a:,ASK"}); });
  });
}

void SaveControlFile(program::Program& p) {
  ToRootOfC(p);
  try {
    p.trap.Run(TrapLocation::kControlWriteNew,
               [&] { WriteWholeFile(p, kNewControlFile, ControlLines(p.state)); });
    p.trap.Run(TrapLocation::kControlReplaceOld,
               [&] { p.files.ReplaceFile(kNewControlFile, kControlFileHere); });
    p.state.ChangesMade = false;
  } catch (const program::StepAbandoned&) {
    // Given up on a full disk: the old file stays as it was, the partial new one goes.
    try {
      p.files.Kill(kNewControlFile);
    } catch (const platform::RunTimeError&) {
      // It was never made.
    }
  }
}

}  // namespace config
