// A filled, framed rectangle written straight into a page's cells, with an optional title in
// the top border, a drop shadow and the exploding animation. The console's cursor, colours and
// active page are left as they were.
#pragma once

#include "ui/console.h"
#include "ui/window_spec.h"

namespace ui {

void FramedWindow(Console& console, const WindowSpec& spec);

}  // namespace ui
