// SPDX-License-Identifier: MIT
// Restoring chosen files of a backup of many small files, beside restoring it whole, through
// the program from its start to the main menu again, the archive whole in a floppy drive that
// is a host folder:
//
//   Chosen/Files:N/Marked:K   K files marked in the file list (the first K): the archive copied
//                             to C:\tmp$$$, listed once, then one `lha e /x ARCH NAME` a file
//   Whole/Files:N             the same backup restored whole, `lha e /x A:ARCH` (the peer)
//
// A backup holds N files of about 100 bytes in folders of 1,000. Each iteration restores into a
// drive C: without the tree (removed beforehand, untimed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/replay/key_script.h"
#include "app/replay/replay_run.h"
#include "platform/machine/machine.h"
#include "platform/replay/headless_console.h"

namespace {

namespace fs = std::filesystem;

// A machine folder with the N files' archive on its floppy folder, made once by the machine's
// own lha from a tree on C: that is removed again.
class ManyFiles {
 public:
  explicit ManyFiles(int files)
      : home_(fs::temp_directory_path() /
              ("quelm-chosen-bench-" + std::to_string(getpid()) + "-" + std::to_string(files))) {
    fs::remove_all(home_);
    fs::create_directories(home_ / "MEDIUM");
    for (int k = 0; k < files; ++k) {
      char folder[16];
      char name[16];
      std::snprintf(folder, sizeof folder, "D%03d", k / 1000);
      std::snprintf(name, sizeof name, "F%07d.TXT", k);
      const fs::path dir = home_ / "C" / "TREE" / folder;
      if (k % 1000 == 0) fs::create_directories(dir);
      std::ofstream(dir / name, std::ios::binary)
          << "file " << k << " of " << files << ", a line of text to restore\r\n"
          << "and another line, number " << k * 7 << "\r\n";
    }
    std::ofstream(home_ / "C" / "quelmarc.dat", std::ios::binary)
        << "a:,ASK\r\nC:\\TREE\\*.*,TREE\r\n";
    {
      platform::HeadlessConsole console;
      platform::Machine machine(Settings(), console);
      machine.RunInterpreterLine("lha a /x TREE1221 c:\\tree\\*.*");
    }
    fs::rename(home_ / "C" / "TREE1221.LZH", home_ / "MEDIUM" / "TREE1221.LZH");
    RemoveTree();
  }
  ~ManyFiles() { fs::remove_all(home_); }
  ManyFiles(const ManyFiles&) = delete;
  ManyFiles& operator=(const ManyFiles&) = delete;

  platform::MachineSettings Settings() const {
    return platform::SettingsFromEnvironment(
        [&](std::string_view name) -> std::optional<std::string> {
          if (name == "QUELM_HOME") return home_.string();
          if (name == "QUELM_DRIVE_A") return (home_ / "MEDIUM").string();
          if (name == "QUELM_CLOCK") return "2026-12-21T09:30:00";
          return std::nullopt;
        });
  }
  fs::path home() const { return home_; }
  void RemoveTree() const { fs::remove_all(home_ / "C" / "TREE"); }
  // The first file of the archive, once restored.
  bool FirstRestored() const { return fs::exists(home_ / "C" / "TREE" / "D000" / "F0000000.TXT"); }

 private:
  fs::path home_;
};

ManyFiles& Backup(int files) {
  static std::map<int, std::unique_ptr<ManyFiles>> made;
  auto& backup = made[files];
  if (!backup) backup = std::make_unique<ManyFiles>(files);
  return *backup;
}

// From the main menu: Restore Files, the diskette prompt, the one backup, confirmed.
constexpr const char* kToBackup = "Down Enter Enter Enter Enter ";

void Run(benchmark::State& state, const std::string& keys) {
  ManyFiles& backup = Backup(static_cast<int>(state.range(0)));
  const auto script = app::replay::ParseKeyScript(keys);
  std::ostringstream errors;
  for (auto _ : state) {
    state.PauseTiming();
    backup.RemoveTree();
    state.ResumeTiming();
    if (app::replay::RunReplay(backup.Settings(), script, backup.home() / "out", errors) != 0)
      state.SkipWithError(("the restore did not run to its end: " + errors.str()).c_str());
  }
  if (!backup.FirstRestored()) state.SkipWithError("nothing restored");
}

void BM_Chosen(benchmark::State& state) {
  std::string keys = std::string(kToBackup) + "i ";
  for (int k = 0; k < state.range(1); ++k) keys += "Space ";
  // The list left, then the closing message.
  Run(state, keys + "Esc x Esc");
}
BENCHMARK(BM_Chosen)
    ->Name("Chosen")
    ->ArgNames({"Files", "Marked"})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({100000, 500})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Whole(benchmark::State& state) {
  // All; the tools' screen and the closing message take a key each.
  Run(state, std::string(kToBackup) + "Enter x x Esc");
}
BENCHMARK(BM_Whole)
    ->Name("Whole")
    ->ArgNames({"Files"})
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
