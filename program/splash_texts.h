// SPDX-License-Identifier: MIT
// The texts of the base screen and of the help pages.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace program {

// The product name in block letters of single-line box drawing, as UTF-8: five rows of 47
// characters, blanks included, so that the blanks cover the dots beneath the logo.
extern const std::array<std::string_view, 5> kLogoRows;

struct HelpLine {
  int row;
  std::string_view text;
};

// The help topics, as HelpTopic holds them: which screen's page F1 shows.
namespace help {
constexpr int kMainMenu = 1;
constexpr int kBackupMenu = 2;
constexpr int kFirstDiskette = 3;  // the day's first diskette question of a backup
constexpr int kNextDiskette = 4;   // the question for each further diskette
constexpr int kOptionsMenu = 5;
}  // namespace help

// The lines of help topic 1 to 5 (all at column 12); empty for any other topic.
const std::vector<HelpLine>& HelpPage(int topic);

}  // namespace program
