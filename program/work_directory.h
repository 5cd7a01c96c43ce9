// SPDX-License-Identifier: MIT
// The work directory C:\tmp$$$, where a backup builds its archives and a restore joins a cut
// one, and the removal of what runs leave behind.
#pragma once

#include <array>

#include "program/program.h"

namespace program {

inline constexpr const char* kWorkDirectory = "tmp$$$";
inline constexpr const char* kWorkPath = "C:\\tmp$$$";

// The command lines that empty and remove the work directory at the end of an operation.
inline constexpr std::array<const char*, 6> kRemoveWorkDirectory = {
    "c:",   "cd\\tmp$$$", "if exist *.dat del *.dat", "if exist *.lzh del *.lzh",
    "cd\\", "rd\\tmp$$$"};

// Removes what an earlier run left: the work directory C:\tmp$$$ whole, and every temporary
// file and folder that it or its tools had marked. At the start of a backup or a restore, and
// when the machine is stopped by a signal.
void ClearLeftovers(Program& program);
// Marks the work directory just made in the current drive's root: removed when the machine is
// stopped, or by the next ClearLeftovers after a run that was killed.
void MarkWorkDirectory(Program& program);

}  // namespace program
