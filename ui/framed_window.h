// SPDX-License-Identifier: MIT
// A filled, framed rectangle written straight into a page's cells, with an optional title in
// the top border, a drop shadow and the exploding animation. The console's cursor, colours and
// active page are left as they were.
#pragma once

#include <vector>

#include "ui/console.h"
#include "ui/window_parameters.h"

namespace ui {

void FramedWindow(Console& console, const WindowSpec& spec);

// An inner rectangle of the window.
struct WindowRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The inner rectangles FramedWindow draws, in order: the final one alone, or every frame of the
// explosion from the first step beyond the collapsed centre to the final window.
std::vector<WindowRect> WindowFrames(const WindowSpec& spec);

}  // namespace ui
