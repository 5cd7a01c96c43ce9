// SPDX-License-Identifier: MIT
#include "platform/speaker/speaker_setting.h"

#include <array>
#include <utility>

namespace platform {

std::optional<SpeakerSetting> ParseSpeakerSetting(std::string_view value) {
  using Kind = SpeakerSetting::Kind;
  constexpr std::array<std::pair<std::string_view, Kind>, 3> kNames{
      {{"auto", Kind::kAuto}, {"off", Kind::kOff}, {"bell", Kind::kBell}}};
  for (const auto& [name, kind] : kNames)
    if (value == name) return SpeakerSetting{kind, {}};
  constexpr std::string_view kWav = "wav:";
  if (value.substr(0, kWav.size()) == kWav && value.size() > kWav.size())
    return SpeakerSetting{Kind::kWav, std::filesystem::path(value.substr(kWav.size()))};
  return std::nullopt;
}

}  // namespace platform
