// SPDX-License-Identifier: MIT
// libFuzzer target over the control file's reader and writer. The bytes are the control file
// on C:; a file that loads is saved as a change in Options saves it and loaded again. A crash, a
// sanitizer report, a saved file that stops the next load, or one that loads into another table
// than the first load gave, is a finding.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/control_file.h"
#include "platform/machine/machine.h"
#include "platform/replay/headless_console.h"
#include "program/session.h"
#include "tests/support/host_files.h"
#include "ui/console.h"

namespace {

namespace fs = std::filesystem;

struct Scratch {
  platform::testing::TempFolder folder{"control-fuzz"};
  const fs::path& home = folder.path();
  platform::HeadlessConsole device;
  ui::Console console{device};
  std::unique_ptr<platform::Machine> machine;

  Scratch() {
    fs::create_directories(home / "C");
    const std::string home_text = home.string();
    machine = std::make_unique<platform::Machine>(
        platform::SettingsFromEnvironment([&](std::string_view name) -> std::optional<std::string> {
          if (name == "QUELM_HOME") return home_text;
          if (name == "QUELM_CLOCK") return "2026-12-21T09:30:00";
          return std::nullopt;
        }),
        device);
  }
};

using Table = std::pair<std::vector<std::string>, std::vector<std::string>>;

Table TableOf(const program::ProgramState& state) {
  Table table{{state.FloppyDrive, state.BackupMode}, {}};
  for (int slot = 1; slot <= state.ArchiveCount; ++slot) {
    table.second.push_back(state.ArchiveTable[slot - 1].SourceSpec);
    table.second.push_back(state.ArchiveTable[slot - 1].BackupName);
  }
  return table;
}

// The table a load gives, or nothing when the load stops the program. Each load has a session of
// its own, as each start of the program has: a stop leaves the file it read open.
std::optional<Table> Load(Scratch& scratch, program::ProgramState* state = nullptr) {
  program::Session session(*scratch.machine, scratch.console);
  program::Program& program = session.program();
  try {
    config::LoadControlFile(program);
  } catch (const program::ProgramStop&) {
    return std::nullopt;
  }
  if (state != nullptr) *state = program.state;
  return TableOf(program.state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  const fs::path file = scratch.home / "C" / "quelmarc.dat";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  program::ProgramState loaded;
  const std::optional<Table> first = Load(scratch, &loaded);
  if (!first) return 0;
  {
    program::Session session(*scratch.machine, scratch.console);
    program::Program& program = session.program();
    program.state = loaded;
    program.state.ChangesMade = true;
    try {
      config::SaveControlFile(program);
    } catch (const program::ProgramStop&) {
      __builtin_trap();  // C: has room: the save of a table that loaded must not fail
    }
  }
  const std::optional<Table> second = Load(scratch);
  if (!second || *second != *first) __builtin_trap();
  return 0;
}
