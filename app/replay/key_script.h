// SPDX-License-Identifier: MIT
// The replay tool's key scripts: keys by name, single characters, "typed text", and the
// actions {snap NAME}, {insert A LABEL}, {eject A}, {new A LABEL TYPE}, {swap A LABEL N} (LABEL
// goes in at the N-th look at the drive from then on, in the middle of whatever looks) and
// {wait MS} (the machine's time runs on before the next key); '#' comments.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app::replay {

struct ScriptItem {
  enum class Kind { kKey, kSnap, kInsert, kEject, kNew, kSwap, kWait };
  Kind kind = Kind::kKey;
  std::string key;                // kKey: the key as ReadKey returns it
  std::vector<std::string> args;  // the action's words after its name
};

class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The snapshot the run writes when it ends; no {snap} may take its name.
inline constexpr std::string_view kFinalSnapshot = "final";

// Throws ScriptError naming the line of a token it does not know.
std::vector<ScriptItem> ParseKeyScript(std::string_view text);
// The script in a file; ScriptError when it is a folder or cannot be read.
std::vector<ScriptItem> LoadKeyScript(const std::filesystem::path& file);

}  // namespace app::replay
