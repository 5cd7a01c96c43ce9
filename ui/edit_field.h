// SPDX-License-Identifier: MIT
// The single-line input field. The caller places the cursor on the field's first cell and sets
// the colours. `width` may be lowered so that the field ends at column 80; `key` receives the
// key that ended the editing; `text` is unchanged when that key is Esc.
#pragma once

#include <string>

#include "ui/console.h"

namespace ui {

void EditField(Console& console, std::string& text, int& width, std::string& key);
// The field's short high tone: the cursor cannot move further, or a text was refused.
void FieldEdgeTone(Console& console);

}  // namespace ui
