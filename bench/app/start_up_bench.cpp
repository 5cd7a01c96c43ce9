// From start to the main menu waiting for its first key, on the headless console: a fresh
// machine in a temporary folder (its first start already done), the program's start-up with
// both splash screens, and the replay tool's whole run with its snapshot and log.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "app/program.h"
#include "app/replay/replay_run.h"
#include "app/session.h"
#include "platform/machine/machine.h"
#include "platform/replay/headless_console.h"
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
    app::Session session(machine, console);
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

}  // namespace
