// SPDX-License-Identifier: MIT
// Restoring chosen files of the chosen backup.
#pragma once

#include "program/program.h"

namespace restore {

// Brings the archive into C:\tmp$$$ (a copy, or the pieces joined), lists its files in a
// marked list titled "File list", and extracts each marked file with the destination drive
// current at its root, where the stored paths start. The work directory is removed in every
// case. SelectionCount: the number of files marked. Returns with C:\ current, page 0 active
// and visible, black on cyan.
void RestoreChosenFiles(program::Program& program);

}  // namespace restore
