// SPDX-License-Identifier: MIT
// One run of the program on the headless console, driven by a key script: snapshots and the
// event log go into a folder.
#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "app/replay/key_script.h"
#include "platform/machine/machine.h"

namespace app::replay {

constexpr int kScriptRanOut = 3;
constexpr int kScriptFailed = 64;

// Returns the exit status: the program's own (0, or 2 after the error trap's stop), 3 when
// the script ran out while the program waited for a key, or 64 when a script action failed (the
// run ends there). The failure and the stop's words go to `errors`. Throws ScriptError, before
// anything is written, when a file the run would write is a link; std::runtime_error when the
// folder cannot be written.
int RunReplay(const platform::MachineSettings& settings, const std::vector<ScriptItem>& script,
              const std::filesystem::path& out_dir, std::ostream& errors);

}  // namespace app::replay
