// SPDX-License-Identifier: MIT
// Screen snapshots of the replay tool: the visible page and all three pages as text (CP437
// glyphs in UTF-8) and as attribute bytes, and the display state as JSON.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/cells.h"
#include "platform/screen/screen.h"

namespace platform {

// 25 lines of 80 glyphs, each line ending in a line feed.
std::string PageText(const Page& page);
// 25 lines of 80 attribute bytes as two lower-case hex digits.
std::string PageAttributes(const Page& page);
// {"active":A,"visible":V,"row":R,"col":C,"cursor_visible":B,"fg":F,"bg":G}
std::string ScreenStateJson(const Screen& screen);

// NAME.txt, NAME.attr (the visible page), NAME.p0.txt ... NAME.p2.attr and NAME.json.
std::vector<std::string> SnapshotFileNames(std::string_view name);
// Writes the files SnapshotFileNames names into dir, which must exist, never through a link.
// Throws std::runtime_error when a file cannot be written.
void WriteSnapshot(const Screen& screen, const std::filesystem::path& dir, std::string_view name);

}  // namespace platform
