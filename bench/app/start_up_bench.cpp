// SPDX-License-Identifier: MIT
// From start to the main menu waiting for its first key, on the headless console: a fresh
// machine in a temporary folder (its first start already done), the program's start-up with
// both splash screens, and the replay tool's whole run with its snapshot and log, in this
// process and as a process of its own.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "app/replay/replay_run.h"
#include "app/run_program.h"
#include "platform/machine/machine.h"
#include "platform/replay/headless_console.h"
#include "program/session.h"
#include "ui/console.h"

namespace {

class Home {
 public:
  Home()
      : path_(std::filesystem::temp_directory_path() /
              ("quelm-bench-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    settings_ = platform::SettingsFromEnvironment(
        [this](std::string_view name) -> std::optional<std::string> {
          if (name == "QUELM_HOME") return path_.string();
          if (name == "QUELM_CLOCK") return "2026-12-21T09:30:00";
          return std::nullopt;
        });
  }
  ~Home() { std::filesystem::remove_all(path_); }
  const platform::MachineSettings& settings() const { return settings_; }
  std::filesystem::path out() const { return path_ / "out"; }
  std::filesystem::path path() const { return path_; }

 private:
  std::filesystem::path path_;
  platform::MachineSettings settings_;
};

void BM_StartToMainMenu(benchmark::State& state) {
  Home home;
  for (auto _ : state) {
    platform::HeadlessConsole device;
    device.SetKeySource([]() -> std::optional<std::string> { return std::nullopt; });
    platform::Machine machine(home.settings(), device);
    ui::Console console(device);
    program::Session session(machine, console);
    try {
      app::RunProgram(session.program());
      state.SkipWithError("the program did not wait for a key");
    } catch (const platform::ScriptExhausted&) {
    }
  }
}
BENCHMARK(BM_StartToMainMenu)->Unit(benchmark::kMillisecond);

void BM_ReplayRunToMainMenu(benchmark::State& state) {
  Home home;
  std::ostringstream errors;
  for (auto _ : state) {
    if (app::replay::RunReplay(home.settings(), {}, home.out(), errors) !=
        app::replay::kScriptRanOut)
      state.SkipWithError("the replay did not end waiting for a key");
  }
}
BENCHMARK(BM_ReplayRunToMainMenu)->Unit(benchmark::kMillisecond);

void BM_ReplayProcessToMainMenu(benchmark::State& state) {
  Home home;
  const std::string keys = (home.path() / "empty.keys").string();
  std::ofstream(keys).put('\n');
  const std::string env_home = "QUELM_HOME=" + home.path().string();
  const std::string out = (home.out()).string();
  char* const argv[] = {const_cast<char*>(QUELM_REPLAY_PATH), const_cast<char*>("--keys"),
                        const_cast<char*>(keys.c_str()),      const_cast<char*>("--out"),
                        const_cast<char*>(out.c_str()),       nullptr};
  char* const envp[] = {const_cast<char*>(env_home.c_str()),
                        const_cast<char*>("QUELM_CLOCK=2026-12-21T09:30:00"), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, QUELM_REPLAY_PATH, nullptr, nullptr, argv, envp) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != app::replay::kScriptRanOut)
      state.SkipWithError("quelm-replay did not end waiting for a key");
  }
}
BENCHMARK(BM_ReplayProcessToMainMenu)->Unit(benchmark::kMillisecond);

}  // namespace
