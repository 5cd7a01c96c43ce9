// SPDX-License-Identifier: MIT
// The machine's diskette panel behind F12: the boxes' diskettes, and a hand to swap them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/panel.h"
#include "platform/diskette/diskette_box.h"

namespace platform {

using BoxDrives = std::vector<std::pair<char, diskette::DisketteBox*>>;

// Draws on the surface's canvas and reads its keys until Esc or F12: Up and Down choose a
// diskette, whose kind, free bytes and files show beside the bar, Enter puts it into the drive,
// E ejects, N makes a new blank diskette (its label typed, its kind chosen by number), Tab goes
// to the next box drive.
void RunDiskettePanel(PanelSurface& surface, const BoxDrives& drives);
// The machine's line under the screen: the diskette in each box drive, and the key that opens
// the panel; empty without a box drive.
std::string DisketteLine(const BoxDrives& drives);

}  // namespace platform
