// SPDX-License-Identifier: MIT
// A whole restore through the program against the archiver alone, on a tree built from files
// every Debian machine has (the Perl library and /usr/bin/cmake, about 30 MB):
//
//   Program/Whole    the program, from its start to the main menu again, restoring the
//                    archive whole from a floppy drive that is a host folder
//   Program/Sliced   the same with the archive cut over 1.44 MB diskettes: the pieces are
//                    joined in \tmp$$$ before the extraction, the diskettes swapped by the script
//   LhaAlone         `lha e /x` of the same archive in C:\, through the machine's interpreter
//
// Each iteration restores into an empty drive C: (the tree removed beforehand, untimed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/replay/key_script.h"
#include "app/replay/replay_run.h"
#include "platform/machine/machine.h"
#include "platform/replay/headless_console.h"

namespace {

namespace fs = std::filesystem;

// The machine's folders, the tree on C:, and its archive made once by the machine's own lha:
// whole in a host folder for the floppy drive, and cut by slice over a box of diskettes.
class Setup {
 public:
  Setup() : home_(fs::temp_directory_path() / ("quelm-restore-bench-" + std::to_string(getpid()))) {
    fs::remove_all(home_);
    fs::create_directories(home_ / "C" / "TREE");
    fs::create_directories(home_ / "MEDIUM");
    fs::copy("/usr/share/perl", home_ / "C" / "TREE" / "perl",
             fs::copy_options::recursive | fs::copy_options::skip_symlinks);
    fs::copy_file("/usr/bin/cmake", home_ / "C" / "TREE" / "cmake");
    for (const auto& entry : fs::recursive_directory_iterator(home_ / "C" / "TREE"))
      if (entry.is_regular_file()) bytes_ += entry.file_size();
    std::ofstream(home_ / "C" / "quelmarc.dat", std::ios::binary)
        << "a:,ASK\r\nC:\\TREE\\*.*,TREE\r\n";
    Tools tools(Box());
    tools.Run("lha a /x TREE1221 c:\\tree\\*.*");
    fs::copy_file(home_ / "C" / "TREE1221.LZH", home_ / "MEDIUM" / "TREE1221.LZH");
    tools.machine.Box('A')->Create("D1", platform::diskette::DisketteType::k1440K);
    tools.machine.Box('A')->Insert("D1");
    // slice asks for each further diskette; a new one goes in before every answer.
    tools.on_key = [&] {
      const std::string label = "D" + std::to_string(++diskettes_ + 1);
      tools.machine.Box('A')->Create(label, platform::diskette::DisketteType::k1440K);
      tools.machine.Box('A')->Insert(label);
    };
    tools.Run("slice TREE1221.LZH a:");
    ++diskettes_;
    tools.machine.Box('A')->Insert("D1");
  }
  ~Setup() { fs::remove_all(home_); }

  platform::MachineSettings Box() const { return Settings("box:" + (home_ / "A").string()); }
  platform::MachineSettings Medium() const { return Settings((home_ / "MEDIUM").string()); }
  fs::path home() const { return home_; }
  int diskettes() const { return diskettes_; }
  std::uintmax_t bytes() const { return bytes_; }
  void RemoveTree() const { fs::remove_all(home_ / "C" / "TREE"); }

  struct Tools {
    explicit Tools(const platform::MachineSettings& settings) : machine(settings, console) {
      console.SetKeySource([this]() -> std::optional<std::string> {
        if (on_key) on_key();
        return " ";
      });
    }
    void Run(const std::string& line) { machine.RunInterpreterLine(line); }
    platform::HeadlessConsole console;
    platform::Machine machine;
    std::function<void()> on_key;
  };

 private:
  platform::MachineSettings Settings(const std::string& floppy) const {
    return platform::SettingsFromEnvironment(
        [&](std::string_view name) -> std::optional<std::string> {
          if (name == "QUELM_HOME") return home_.string();
          if (name == "QUELM_DRIVE_A") return floppy;
          if (name == "QUELM_CLOCK") return "2026-12-21T09:30:00";
          return std::nullopt;
        });
  }

  fs::path home_;
  std::uintmax_t bytes_ = 0;
  int diskettes_ = 0;
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

// From the main menu: Restore Files, the diskette prompt, the one backup, confirmed, All.
constexpr const char* kRestoreAll = "Down Enter Enter Enter Enter Enter ";

void RunProgram(benchmark::State& state, const platform::MachineSettings& settings,
                const std::string& keys) {
  Setup& setup = TheSetup();
  const auto script = app::replay::ParseKeyScript(keys);
  std::ostringstream errors;
  for (auto _ : state) {
    state.PauseTiming();
    setup.RemoveTree();
    state.ResumeTiming();
    if (app::replay::RunReplay(settings, script, setup.home() / "out", errors) != 0)
      state.SkipWithError(("the restore did not run to its end: " + errors.str()).c_str());
  }
  if (!fs::exists(setup.home() / "C" / "TREE" / "cmake")) state.SkipWithError("nothing restored");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup.bytes()));
}

void BM_ProgramWhole(benchmark::State& state) {
  // The tools' screen and the closing message take a key each.
  RunProgram(state, TheSetup().Medium(), std::string(kRestoreAll) + "x x Esc");
}
BENCHMARK(BM_ProgramWhole)->Name("Program/Whole")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProgramSliced(benchmark::State& state) {
  std::string keys = "{insert A D1} " + std::string(kRestoreAll);
  for (int k = 2; k <= TheSetup().diskettes(); ++k)
    keys += "{insert A D" + std::to_string(k) + "} x ";
  RunProgram(state, TheSetup().Box(), keys + "x x Esc");
}
BENCHMARK(BM_ProgramSliced)->Name("Program/Sliced")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LhaAlone(benchmark::State& state) {
  Setup& setup = TheSetup();
  Setup::Tools tools(setup.Box());
  tools.Run("c:");
  tools.Run("cd\\");
  for (auto _ : state) {
    state.PauseTiming();
    setup.RemoveTree();
    state.ResumeTiming();
    tools.Run("lha e /x TREE1221");
  }
  if (!fs::exists(setup.home() / "C" / "TREE" / "cmake")) state.SkipWithError("nothing restored");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup.bytes()));
}
BENCHMARK(BM_LhaAlone)->Name("LhaAlone")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
