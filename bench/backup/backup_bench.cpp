// SPDX-License-Identifier: MIT
// A whole daily backup of a tree of about 25 MB of ordinary files (Debian's Perl library and
// the cmake binary, or QUELM_BENCH_TREE), as processes of their own:
// - the archiver alone and one copy of its archive onto A: (the floor a backup cannot go under);
// - the whole backup from the main menu onto a host folder as A:;
// - the whole backup onto the box's 1.44 MB diskettes, swapped as the program and the slice
//   tool ask for them.
// The first two run on the same machine with the same tree, so their ratio is the backup's own
// cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/diskette/diskette_box.h"

namespace {

namespace fs = std::filesystem;

constexpr double kBoxDisketteBytes = 2847.0 * 512;  // a 1.44 MB diskette's clusters

class Machine {
 public:
  Machine()
      : root_(fs::temp_directory_path() / ("quelm-bench-backup-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    for (const char* folder : {"C", "D/tree", "A", "box", "home"})
      fs::create_directories(root_ / folder);
    const char* given = std::getenv("QUELM_BENCH_TREE");
    const std::vector<fs::path> sources =
        given ? std::vector<fs::path>{given}
              : std::vector<fs::path>{"/usr/share/perl", "/usr/bin/cmake"};
    for (const fs::path& source : sources) {
      const std::string copy =
          "cp -a '" + source.string() + "' '" + (root_ / "D" / "tree").string() + "'";
      if (std::system(copy.c_str()) != 0) error_ = "cannot copy " + source.string();
    }
    std::ofstream(root_ / "C" / "quelmarc.dat") << "a:,ASK\r\nd:\\tree\\*.*,TREE\r\n";
  }
  ~Machine() { fs::remove_all(root_); }

  // Runs `tool` with `args` on this machine, A: being the host folder or the box; true when it
  // ended with `status`.
  bool Run(const char* tool, std::vector<std::string> args, bool box, int status = 0) const {
    std::vector<std::string> env{
        "QUELM_HOME=" + (root_ / "home").string(),
        "QUELM_DRIVE_C=" + (root_ / "C").string(),
        "QUELM_DRIVE_D=" + (root_ / "D").string(),
        "QUELM_DRIVE_A=" + (box ? "box:" + (root_ / "box").string() : (root_ / "A").string()),
        "QUELM_CLOCK=2026-12-21T09:30:00",
        "QUELM_SPEAKER=off"};
    // The box's diskettes as images (the default) or, with QUELM_DISKETTES=folders, folders.
    if (const char* store = std::getenv("QUELM_DISKETTES"))
      env.push_back(std::string("QUELM_DISKETTES=") + store);
    args.insert(args.begin(), tool);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int wait_status = 0;
    const bool ran = posix_spawn(&pid, tool, &actions, nullptr, argv.data(), envp.data()) == 0 &&
                     waitpid(pid, &wait_status, 0) == pid;
    posix_spawn_file_actions_destroy(&actions);
    return ran && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == status;
  }
  // A key script for quelm-replay; the run's end screen goes to out/.
  bool Replay(const std::string& keys, bool box) const {
    std::ofstream(root_ / "keys") << keys << "\n";
    return Run(QUELM_REPLAY_PATH,
               {"--keys", (root_ / "keys").string(), "--out", (root_ / "out").string()}, box) &&
           Ended("Backup complete");
  }
  bool Ended(const std::string& words) const {
    std::ifstream in(root_ / "out" / "end.txt");
    const std::string screen((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    return screen.find(words) != std::string::npos;
  }
  void RemoveArchives() const {
    fs::remove(root_ / "C" / "TREE1221.LZH");
    for (const auto& entry : fs::directory_iterator(root_ / "A")) fs::remove_all(entry.path());
  }
  double ArchiveBytes() {
    if (archive_bytes_ == 0 &&
        Run(QUELM_DOS_PATH, {"/C", "lha a /x c:\\TREE1221 d:\\tree\\*.*"}, false)) {
      archive_bytes_ = static_cast<double>(fs::file_size(root_ / "C" / "TREE1221.LZH"));
      RemoveArchives();
    }
    return archive_bytes_;
  }
  const fs::path& root() const { return root_; }
  const std::string& error() const { return error_; }

 private:
  fs::path root_;
  std::string error_;
  double archive_bytes_ = 0;
};

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

void BM_ArchiverAloneAndOneCopy(benchmark::State& state) {
  Machine& m = TheMachine();
  if (!m.error().empty()) state.SkipWithError(m.error().c_str());
  for (auto _ : state) {
    if (!m.Run(QUELM_DOS_PATH, {"/C", "lha a /x c:\\TREE1221 d:\\tree\\*.*"}, false) ||
        !m.Run(QUELM_DOS_PATH, {"/C", "copy c:\\TREE1221.LZH a:"}, false)) {
      state.SkipWithError("the archiver or the copy failed");
    }
    state.PauseTiming();
    m.RemoveArchives();
    state.ResumeTiming();
  }
  state.counters["archive_MB"] = m.ArchiveBytes() / 1e6;
}
BENCHMARK(BM_ArchiverAloneAndOneCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WholeBackupOntoAHostFolder(benchmark::State& state) {
  Machine& m = TheMachine();
  for (auto _ : state) {
    if (!m.Replay("Enter Enter n Enter {snap end} Enter Esc", false)) {
      state.SkipWithError("the backup did not complete");
    }
  }
}
BENCHMARK(BM_WholeBackupOntoAHostFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

// The two above in turn, so that both meet the same load of the machine: the backup's time
// per iteration, and its ratio to the archiver's and the copy's.
void BM_BackupOverArchiverAndOneCopy(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Machine& m = TheMachine();
  Clock::duration floor{}, backup{};
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!m.Run(QUELM_DOS_PATH, {"/C", "lha a /x c:\\TREE1221 d:\\tree\\*.*"}, false) ||
        !m.Run(QUELM_DOS_PATH, {"/C", "copy c:\\TREE1221.LZH a:"}, false)) {
      state.SkipWithError("the archiver or the copy failed");
    }
    const auto middle = Clock::now();
    m.RemoveArchives();
    const auto restart = Clock::now();
    if (!m.Replay("Enter Enter n Enter {snap end} Enter Esc", false)) {
      state.SkipWithError("the backup did not complete");
    }
    const auto end = Clock::now();
    floor += middle - start;
    backup += end - restart;
    state.SetIterationTime(std::chrono::duration<double>(end - restart).count());
  }
  state.counters["ratio"] =
      std::chrono::duration<double>(backup) / std::chrono::duration<double>(floor);
}
BENCHMARK(BM_BackupOverArchiverAndOneCopy)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// Diskettes D01, D02, ...: each asked for in the plan, then diskette 1 again, then each
// further one as the slice tool asks.
void BM_WholeBackupOntoBoxDiskettes(benchmark::State& state) {
  Machine& m = TheMachine();
  int count = 1;
  while (count < m.ArchiveBytes() / kBoxDisketteBytes) ++count;
  const char* store = std::getenv("QUELM_DISKETTES");
  platform::diskette::DisketteBox box(m.root() / "box",
                                      store && std::string(store) == "folders"
                                          ? platform::diskette::BoxStore::kFolders
                                          : platform::diskette::BoxStore::kImages);
  const auto label = [](int k) { return std::string(k < 10 ? "D0" : "D") + std::to_string(k); };
  for (int k = 1; k <= count; ++k) {
    try {
      box.Create(label(k), platform::diskette::DisketteType::k1440K);
    } catch (const platform::diskette::BoxError&) {
      // Made by an earlier repetition; the backup empties it again.
    }
  }
  std::string keys = "Enter Enter ";
  for (int k = 1; k <= count; ++k) keys += "{insert A " + label(k) + "} n Enter ";
  for (int k = 1; k <= count; ++k) keys += "{insert A " + label(k) + "} Space ";
  keys += "{snap end} Enter Esc";
  for (auto _ : state) {
    if (!m.Replay(keys, true)) state.SkipWithError("the backup did not complete");
  }
  state.counters["diskettes"] = count;
}
BENCHMARK(BM_WholeBackupOntoBoxDiskettes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
