// quelm-replay --keys FILE [--out DIR]: the program on the headless console, driven by a key
// script; snapshots and events.log go into DIR (default replay-out).
#include <iostream>
#include <string>
#include <string_view>

#include "app/main/environment.h"
#include "app/replay/key_script.h"
#include "app/replay/replay_run.h"
#include "platform/machine/machine.h"

namespace {

constexpr int kStopped = 2;
constexpr int kUsage = 64;

int Usage() {
  std::cerr << "usage: quelm-replay --keys FILE [--out DIR]\n";
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::string keys_file, out_dir = "replay-out";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return Usage();
    if (arg == "--keys")
      keys_file = argv[++i];
    else if (arg == "--out")
      out_dir = argv[++i];
    else
      return Usage();
  }
  if (keys_file.empty()) return Usage();
  try {
    const auto script = app::replay::LoadKeyScript(keys_file);
    const auto settings = platform::SettingsFromEnvironment(app::HostEnvironment);
    return app::replay::RunReplay(settings, script, out_dir, std::cerr);
  } catch (const app::replay::ScriptError& e) {
    std::cerr << "quelm-replay: " << e.what() << '\n';
    return kUsage;
  } catch (const platform::MachineConfigError& e) {
    std::cerr << "quelm-replay: " << e.what() << '\n';
    return kStopped;
  } catch (const std::exception& e) {
    std::cerr << "quelm-replay: " << e.what() << '\n';
    return kStopped;
  }
}
