// SPDX-License-Identifier: MIT
// The prompt helpers every operation shares: keys, answers, notices.
#pragma once

#include <string>
#include <string_view>

#include "program/program.h"

namespace program {

// Waits for a key and keeps it in LastKey.
void WaitKey(Program& program);
// The blinking answer mark "_" in `foreground` at (row, column), then WaitKey.
void AwaitAnswer(Program& program, int foreground, int row, int column);
// The upper-case form of an ordinary key, or 0 for an extended key.
char UpperKey(const std::string& key);
// "Press Esc to abort change" on row 16.
void EscHint(Program& program);
// A notice on rows 14 and 15 with a low tone; waits for a key and shows page 0 again.
void ShowNotice(Program& program, std::string_view line14, std::string_view line15);
// Page 0, with the menu as it was, becomes active and visible.
void ShowMainPage(Program& program);

}  // namespace program
