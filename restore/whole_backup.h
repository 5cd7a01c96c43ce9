// SPDX-License-Identifier: MIT
// Restoring every file of the chosen backup.
#pragma once

#include "program/program.h"

namespace restore {

// Expects the destination drive current at its root. A whole archive is extracted straight
// from the diskette; a cut one is joined in \tmp$$$ on the destination drive, extracted from
// there with the root current (the stored paths start at the root), and removed with the
// directory. The tools' screen stays until a key. SelectionCount: 1, or 0 when the pieces
// could not be joined. Returns with the destination drive's root current.
void RestoreWholeBackup(program::Program& program);

}  // namespace restore
