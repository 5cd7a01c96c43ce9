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

// Returns the exit status: the program's own (0, or 2 after the error trap's stop), or 3 when
// the script ran out while the program waited for a key. Failed script actions and the stop's
// words go to `errors`. Throws std::runtime_error when the folder cannot be written.
int RunReplay(const platform::MachineSettings& settings, const std::vector<ScriptItem>& script,
              const std::filesystem::path& out_dir, std::ostream& errors);

}  // namespace app::replay
