// SPDX-License-Identifier: MIT
#include "ui/text_helpers.h"

namespace ui {
namespace {

struct Rectangle {
  int left, top, right, bottom, lines;
};

Rectangle LowBytes(int left, int top, int right, int bottom, int lines) {
  return {left & 0xff, top & 0xff, right & 0xff, bottom & 0xff, lines & 0xff};
}

}  // namespace

void PrintCentered(Console& console, std::string_view text, int row) {
  console.Locate(row, (80 - static_cast<int>(text.size())) / 2);
  console.PrintLine(text);
}

void ScrollRectDown(Console& console, int& left, int& top, int& right, int& bottom, int& lines) {
  const Rectangle r = LowBytes(left, top, right, bottom, lines);
  console.ScrollDown(r.left, r.top, r.right, r.bottom, r.lines,
                     console.VisibleAttribute(r.top, r.left));
  console.Locate(r.top, r.left);
}

void ScrollRectUp(Console& console, int& left, int& top, int& right, int& bottom, int& lines) {
  const Rectangle r = LowBytes(left, top, right, bottom, lines);
  console.ScrollUp(r.left, r.top, r.right, r.bottom, r.lines,
                   console.VisibleAttribute(r.top, r.left));
  console.Locate(r.top, r.left);
}

}  // namespace ui
