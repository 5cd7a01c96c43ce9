// SPDX-License-Identifier: MIT
// Centred prompts and the one-line scrolling of a list window's inside.
#pragma once

#include <string_view>

#include "ui/console.h"

namespace ui {

// Writes `text` centred on `row` and ends the line.
void PrintCentered(Console& console, std::string_view text, int row);

// Scroll the rectangle of the visible page by `lines`; the opened rows take the attribute of
// the cell at (top, left), and the cursor is left there. Only the low eight bits count.
void ScrollRectDown(Console& console, int& left, int& top, int& right, int& bottom, int& lines);
void ScrollRectUp(Console& console, int& left, int& top, int& right, int& bottom, int& lines);

}  // namespace ui
