// SPDX-License-Identifier: MIT
// The parameter block of a framed window: its inner rectangle, title, frame style, mode
// (bit 0 explode, above 1 shadow), colours and the page it is drawn into.
#pragma once

#include <string>

namespace ui {

struct WindowSpec {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::string title = {};
  int style = 0, mode = 0, foreground = 0, background = 0, page = 0;
};

// Gives `spec` the rectangle, title, style and colours of `shape`; its page and mode stay.
inline void ShapeWindow(WindowSpec& spec, const WindowSpec& shape) {
  const int page = spec.page, mode = spec.mode;
  spec = shape;
  spec.page = page;
  spec.mode = mode;
}

}  // namespace ui
