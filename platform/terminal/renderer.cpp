// SPDX-License-Identifier: MIT
#include "platform/terminal/renderer.h"

#include <algorithm>

namespace platform::terminal {
namespace {

// PC colour numbers (blue first) to ANSI colour numbers (red first).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Notice(int rows, int columns) {
  return "QUELM needs a terminal of at least 80 x 25 (this one is " + std::to_string(columns) +
         " x " + std::to_string(rows) + ")";
}

}  // namespace

Style StyleFor(std::uint8_t attribute, const TerminalCaps& caps) {
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  Style style;
  style.blink = (attribute & 0x80) != 0 && !caps.blink.empty();
  const bool bright = foreground >= 8;
  if (caps.foregrounds.size() >= 16) {
    style.foreground = kAnsiColour[foreground & 7] + (bright ? 8 : 0);
  } else if (!caps.foregrounds.empty()) {
    style.foreground = kAnsiColour[foreground & 7];
    style.bold = bright;
  } else {
    // Without colour, as a monochrome adapter shows them: black on white is reverse video,
    // bright is bold, everything else plain.
    style.bold = bright;
    style.reverse = background == 7 && (foreground & 7) == 0;
  }
  if (!caps.backgrounds.empty()) style.background = kAnsiColour[background];
  return style;
}

Renderer::Renderer(const TerminalCaps& caps, bool utf8)
    : caps_(caps), glyphs_(MakeGlyphTable(utf8)) {}

void Renderer::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  top_ = std::max(0, (rows - kRows) / 2);
  left_ = std::max(0, (columns - kColumns) / 2);
  Invalidate();
}

void Renderer::Invalidate() {
  shown_valid_ = false;
  notice_shown_ = false;
  position_ = -1;
  attribute_ = -1;
  cursor_visible_ = -1;
  cursor_shape_ = -1;
}

std::string Renderer::Frame(const Page& page, const CursorState& cursor) {
  std::string out;
  if (!fits()) {
    if (!notice_shown_) DrawNotice(out);
    return out;
  }
  if (!shown_valid_) {
    out += caps_.reset_attributes;
    out += caps_.clear;
    attribute_ = -1;
    style_ = Style{};
  }
  DrawCells(out, page);
  shown_ = page;
  shown_valid_ = true;
  PlaceCursor(out, cursor);
  return out;
}

void Renderer::DrawNotice(std::string& out) {
  out += caps_.reset_attributes;
  out += caps_.clear;
  out += caps_.hide_cursor;
  std::string notice = Notice(rows_, columns_);
  notice.resize(std::min<std::size_t>(notice.size(), std::max(columns_ - 1, 0)));
  out += caps_.move(0, 0);
  out += notice;
  notice_shown_ = true;
  shown_valid_ = false;
  position_ = -1;
  cursor_visible_ = 0;
}

void Renderer::DrawCells(std::string& out, const Page& page) {
  const auto changed = [&](int index) { return !shown_valid_ || page[index] != shown_[index]; };
  for (int index = 0; index < kRows * kColumns; ++index) {
    if (!changed(index)) continue;
    if (position_ != index) {
      if (position_ >= 0 && position_ < index && BridgeIsCheaper(page, index)) {
        for (int bridge = position_; bridge < index; ++bridge) out += glyphs_[page[bridge].ch];
      } else {
        MoveTo(out, index);
      }
    }
    SetStyle(out, page[index].attr);
    out += glyphs_[page[index].ch];
    // After the last column the terminal's cursor waits to wrap; its place is not certain.
    position_ = (index + 1) % kColumns == 0 ? -1 : index + 1;
  }
}

bool Renderer::BridgeIsCheaper(const Page& page, int index) const {
  if (position_ / kColumns != index / kColumns) return false;
  std::size_t bridge_bytes = 0;
  for (int bridge = position_; bridge < index; ++bridge) {
    if (page[bridge].attr != attribute_) return false;
    bridge_bytes += glyphs_[page[bridge].ch].size();
  }
  return bridge_bytes < 8;  // a cursor move takes 6 to 8 bytes
}

void Renderer::MoveTo(std::string& out, int index) {
  out += caps_.move(top_ + index / kColumns, left_ + index % kColumns);
  position_ = index;
}

void Renderer::SetStyle(std::string& out, std::uint8_t attribute) {
  if (attribute_ == attribute) return;
  const Style wanted = StyleFor(attribute, caps_);
  const bool must_reset = attribute_ < 0 || (style_.bold && !wanted.bold) ||
                          (style_.blink && !wanted.blink) || (style_.reverse && !wanted.reverse);
  if (must_reset) {
    out += caps_.reset_attributes;
    style_ = Style{};
  }
  if (wanted.bold && !style_.bold) out += caps_.bold;
  if (wanted.blink && !style_.blink) out += caps_.blink;
  if (wanted.reverse && !style_.reverse) out += caps_.reverse;
  if (wanted.foreground >= 0 && wanted.foreground != style_.foreground)
    out += caps_.foregrounds[wanted.foreground];
  if (wanted.background >= 0 && wanted.background != style_.background)
    out += caps_.backgrounds[wanted.background];
  style_ = wanted;
  attribute_ = attribute;
}

void Renderer::PlaceCursor(std::string& out, const CursorState& cursor) {
  if (cursor.visible) {
    const int index = CellIndex(cursor.row, cursor.column);
    if (position_ != index) MoveTo(out, index);
    if (cursor_shape_ != static_cast<int>(cursor.block)) {
      out += cursor.block ? caps_.block_cursor : caps_.underline_cursor;
      cursor_shape_ = cursor.block;
    }
  }
  if (cursor_visible_ != static_cast<int>(cursor.visible)) {
    out += cursor.visible ? caps_.show_cursor : caps_.hide_cursor;
    cursor_visible_ = cursor.visible;
  }
}

}  // namespace platform::terminal
