// SPDX-License-Identifier: MIT
// quelm-replay --keys FILE [--out DIR]: the program on the headless console, driven by a key
// script; snapshots and events.log go into DIR (default replay-out).
#include <iostream>
#include <string>
#include <string_view>

#include "app/replay/key_script.h"
#include "app/replay/replay_run.h"
#include "platform/core/command_line.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_lock.h"

namespace {

constexpr int kStopped = 2;
constexpr int kScriptError = 64;

const std::string kHelpText =
    "Runs the QUELM program on a headless console, driven by the key script FILE, and writes\n"
    "screen snapshots and an event log into DIR (default replay-out). Time is virtual.\n\n"
    "  --keys FILE   the key script: named keys, \"text\", {snap NAME}, {insert A LABEL},\n"
    "                {eject A}, {new A LABEL TYPE}, {swap A LABEL N}, {wait MS};\n"
    "                # starts a comment\n"
    "  --out DIR     where NAME.txt, NAME.attr, NAME.json, final.* and events.log go\n\n" +
    std::string(platform::kMachineEnvironmentHelp) +
    "\nExit status: the program's own (0 when the user leaves the main menu, 2 when it stops on\n"
    "an error), 3 when the script ran out while the program waited for a key, 64 for a script\n"
    "error, 2 for a wrong argument.\n\n"
    "See quelm-replay(1) for the script in full.\n";

const platform::ProgramHelp kHelp{"quelm-replay", "--keys FILE [--out DIR]", kHelpText};

}  // namespace

int main(int argc, char** argv) {
  if (auto answered = platform::AnswerHelpOrVersion(argc, argv, kHelp, std::cout)) return *answered;
  std::string keys_file, out_dir = "replay-out";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg != "--keys" && arg != "--out")
      return platform::RefuseArguments(kHelp, "unknown argument '" + std::string(arg) + "'",
                                       std::cerr);
    if (i + 1 >= argc)
      return platform::RefuseArguments(kHelp, std::string(arg) + " needs a value", std::cerr);
    (arg == "--keys" ? keys_file : out_dir) = argv[++i];
  }
  if (keys_file.empty())
    return platform::RefuseArguments(kHelp, "--keys FILE is needed", std::cerr);
  try {
    const auto script = app::replay::LoadKeyScript(keys_file);
    const platform::MachineLock lock(platform::MachineHome(platform::HostEnvironment));
    const auto settings = platform::SettingsFromEnvironment(platform::HostEnvironment);
    return app::replay::RunReplay(settings, script, out_dir, std::cerr);
  } catch (const app::replay::ScriptError& e) {
    std::cerr << "quelm-replay: " << e.what() << '\n';
    return kScriptError;
  } catch (const platform::MachineConfigError& e) {
    std::cerr << "quelm-replay: " << e.what() << '\n';
    return kStopped;
  } catch (const std::exception& e) {
    std::cerr << "quelm-replay: " << e.what() << '\n';
    return kStopped;
  }
}
