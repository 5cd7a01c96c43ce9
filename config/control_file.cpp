// SPDX-License-Identifier: MIT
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

void ToRootOfC(program::Program& program) {
  program.trap.Run(TrapLocation::kControlToDriveC, [&] { program.shell.RunCommand("c:"); });
  program.trap.Run(TrapLocation::kControlToRoot, [&] { program.shell.RunCommand("cd\\"); });
}

std::string ReadField(program::Program& program, sys::TextFiles::FileNumber file) {
  return program.trap.Run(TrapLocation::kControlReadField,
                          [&] { return program.files.ReadField(file); });
}

void ReadArchives(program::Program& program, sys::TextFiles::FileNumber file) {
  program::ProgramState& state = program.state;
  program::ReadControlFields(
      [&] { return ReadField(program, file); },
      [&] {
        return program.trap.Run(TrapLocation::kControlReadField,
                                [&] { return program.files.OnlyBlankLinesLeft(file); });
      },
      {state.FloppyDrive, state.BackupMode, state.ArchiveTable, state.ArchiveCount});
}

// A field as the writer puts it: bare where the reader gives the same text back, else in double
// quotes. The reader splits a bare field at a comma or a line end and drops the blanks at its
// ends; only a hand-written file (whose quoted fields the reader keeps whole) or a blank typed at
// a field's end gives such a text. A quoted field runs to the next double quote, so a text that
// holds one stays bare; the reader never gives a text with a double quote that needs quotes.
std::string Field(const std::string& text) {
  const bool needs_quotes = text.find_first_of(",\r\n") != std::string::npos ||
                            (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!needs_quotes || text.find('"') != std::string::npos) return text;
  return '"' + text + '"';
}

std::string Line(const std::string& first, const std::string& second) {
  return Field(first) + "," + Field(second);
}

// A whole file is one step: a full disk may show only when the last buffer goes out at the
// close, and by then the lines are lost, so a retry writes the file again from its first line.
void WriteWholeFile(program::Program& program, const char* path,
                    const std::vector<std::string>& lines) {
  const auto file = program.files.Open(path, Mode::kOutput);
  try {
    for (const std::string& line : lines) program.files.WriteLine(file, line);
  } catch (const platform::RunTimeError&) {
    try {
      program.files.Close(file);
    } catch (const platform::RunTimeError&) {
      // The write's own failure is the one to report.
    }
    throw;
  }
  program.files.Close(file);
}

std::vector<std::string> ControlLines(const program::ProgramState& state) {
  std::vector<std::string> lines{Line(state.FloppyDrive, state.BackupMode)};
  for (int slot = 1; slot <= state.ArchiveCount; ++slot) {
    const program::ArchiveEntry& entry = state.ArchiveTable[slot - 1];
    lines.push_back(Line(entry.SourceSpec, entry.BackupName));
  }
  return lines;
}

}  // namespace

void LoadControlFile(program::Program& program) {
  program.trap.Routine([&] {
    ToRootOfC(program);
    int exists = 0;
    program.trap.Run(TrapLocation::kControlLookForFile,
                     [&] { program.disk.FileExists(kControlFileHere, exists); });
    if (exists == 0) CreateDefaultControlFile(program);
    const auto file = program.trap.Run(
        TrapLocation::kControlOpen, [&] { return program.files.Open(kControlFile, Mode::kInput); });
    ReadArchives(program, file);
    program.trap.Run(TrapLocation::kControlClose, [&] { program.files.Close(file); });
  });
}

void CreateDefaultControlFile(program::Program& program) {
  program.trap.Routine([&] {
    program.trap.Run(TrapLocation::kControlWriteDefault,
                     [&] { WriteWholeFile(program, kControlFile, {"a:,ASK"}); });
  });
}

void SaveControlFile(program::Program& program) {
  ToRootOfC(program);
  try {
    program.trap.Run(TrapLocation::kControlWriteNew, [&] {
      WriteWholeFile(program, kNewControlFile, ControlLines(program.state));
    });
    program.trap.Run(TrapLocation::kControlReplaceOld,
                     [&] { program.files.ReplaceFile(kNewControlFile, kControlFileHere); });
    program.state.ChangesMade = false;
  } catch (const program::StepAbandoned&) {
    // Given up on a full disk: the old file stays as it was, the partial new one goes.
    try {
      program.files.Kill(kNewControlFile);
    } catch (const platform::RunTimeError&) {
      // It was never made.
    }
  }
}

}  // namespace config
