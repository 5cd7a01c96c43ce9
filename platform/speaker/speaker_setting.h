// SPDX-License-Identifier: MIT
// Where the speaker's tones go, as QUELM_SPEAKER says: the host's sound output when one
// answers (auto), nowhere (off), the terminal bell for each tone (bell), or a WAV file
// (wav:FILE).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {

struct SpeakerSetting {
  enum class Kind { kAuto, kOff, kBell, kWav };
  Kind kind = Kind::kAuto;
  std::filesystem::path file;  // kWav
};

// Nothing for a value it does not know, or wav: without a file name.
std::optional<SpeakerSetting> ParseSpeakerSetting(std::string_view value);

}  // namespace platform
