// SPDX-License-Identifier: MIT
#include "ui/framed_window.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/cells.h"

namespace ui {
namespace {

// What the machine's retrace-paced writes cost per cell on a colour display of the time.
constexpr std::int64_t kMicrosPerCell = 64;

struct FrameChars {
  std::uint8_t top_left, line, top_right, side, bottom_left, bottom_right;
};

// Styles 0 to 3; every style above 3 uses the last row.
constexpr std::array<FrameChars, 5> kFrameStyles = {{
    {32, 32, 32, 32, 32, 32},
    {218, 196, 191, 179, 192, 217},
    {201, 205, 187, 186, 200, 188},
    {214, 196, 183, 186, 211, 189},
    {213, 205, 184, 179, 212, 190},
}};

using Line = std::vector<platform::Cell>;

Line MakeLine(int inner, std::uint8_t first, std::uint8_t fill, std::uint8_t last,
              std::uint8_t attr) {
  Line line(inner + 2, platform::Cell{fill, attr});
  line.front().ch = first;
  line.back().ch = last;
  return line;
}

class FrameDrawer {
 public:
  FrameDrawer(Console& console, const WindowSpec& spec)
      : console_(console),
        spec_(spec),
        chars_(kFrameStyles[std::min(spec.style & 0xff, 4)]),
        attr_(platform::Attribute(spec.foreground & 0xff, spec.background & 0xff)),
        shadow_attr_(static_cast<std::uint8_t>(spec.foreground & 15)),
        page_(spec.page & 0xff) {}

  // Draws one frame at `r`; returns the number of cells written.
  int Draw(const WindowRect& r) {
    written_ = 0;
    const int inner = r.right - r.left + 1;
    if (inner < 0) return 0;
    Line top = MakeLine(inner, chars_.top_left, chars_.line, chars_.top_right, attr_);
    const Line middle = MakeLine(inner, chars_.side, ' ', chars_.side, attr_);
    const Line bottom =
        MakeLine(inner, chars_.bottom_left, chars_.line, chars_.bottom_right, attr_);
    PutTitle(top, inner);
    const bool shadow = (spec_.mode & 0xff) > 1;
    Put(r.top - 1, r.left - 1, top);
    for (int row = r.top; row <= r.bottom; ++row) PutSideRow(row, r.left, middle, shadow);
    PutSideRow(r.bottom + 1, r.left, bottom, shadow);
    if (shadow) Put(r.bottom + 2, r.left - 3, Line(inner + 2, platform::Cell{' ', shadow_attr_}));
    return written_;
  }

 private:
  void PutTitle(Line& top, int inner) {
    const std::string& title = spec_.title;
    if (title.empty() || static_cast<int>(title.size()) + 2 >= inner) return;
    top[1].ch = '[';
    for (std::size_t i = 0; i < title.size(); ++i)
      top[2 + i].ch = static_cast<std::uint8_t>(title[i]);
    top[2 + title.size()].ch = ']';
  }

  void PutSideRow(int row, int left, const Line& line, bool shadow) {
    if (shadow) Put(row, left - 3, Line(2, platform::Cell{' ', shadow_attr_}));
    Put(row, left - 1, line);
  }

  // Writes the part of the run that lies on the screen.
  void Put(int row, int column, const Line& line) {
    if (row < 1 || row > platform::kRows) return;
    const int first = std::max(column, 1);
    const int last = std::min(column + static_cast<int>(line.size()) - 1, console_.Columns());
    if (first > last) return;
    console_.WriteCells(page_, row, first,
                        std::span(line).subspan(first - column, last - first + 1));
    written_ += last - first + 1;
  }

  Console& console_;
  const WindowSpec& spec_;
  const FrameChars& chars_;
  std::uint8_t attr_;
  std::uint8_t shadow_attr_;
  int page_;
  int written_ = 0;
};

// One step of a growing edge towards its final value.
int Toward(int current, int final_value, int step) {
  if (current > final_value) return std::max(current - step, final_value);
  if (current < final_value) return std::min(current + step, final_value);
  return current;
}

int HalfDown(int n) { return n >= 0 ? n / 2 : -((1 - n) / 2); }

}  // namespace

std::vector<WindowRect> WindowFrames(const WindowSpec& spec) {
  const WindowRect last{spec.left & 0xff, spec.top & 0xff, spec.right & 0xff, spec.bottom & 0xff};
  if ((spec.mode & 1) == 0) return {last};
  const int hw = HalfDown(last.right - last.left);
  const int hh = HalfDown(last.bottom - last.top);
  WindowRect current{last.left + hw, last.top + hh, last.right - hw, last.bottom - hh};
  std::vector<WindowRect> frames;
  do {
    current.left = Toward(current.left, last.left, 3);
    current.right = Toward(current.right, last.right, 3);
    current.top = Toward(current.top, last.top, 1);
    current.bottom = Toward(current.bottom, last.bottom, 1);
    frames.push_back(current);
  } while (!(current == last));
  return frames;
}

void FramedWindow(Console& console, const WindowSpec& spec) {
  FrameDrawer drawer(console, spec);
  for (const WindowRect& frame : WindowFrames(spec))
    console.Pause(drawer.Draw(frame) * kMicrosPerCell);
}

}  // namespace ui
