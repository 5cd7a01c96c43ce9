// SPDX-License-Identifier: MIT
#include "platform/terminal/renderer.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::terminal {
namespace {

// PC colour numbers (blue first) to ANSI colour numbers (red first).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// `text` broken into lines of at most `width` characters at its blanks (a word longer than a
// line is cut).
std::vector<std::string> Wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t blank = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, std::min(blank - at, width));
    if (!line.empty() && line.size() + 1 + word.size() > width)
      lines.push_back(std::exchange(line, ""));
    if (!line.empty()) line += ' ';
    line += word;
    at = blank + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The notice in the lines it takes on a terminal of `rows` x `columns`, shortened where the whole
// sentence would not fit. The last column stays free, so that no line makes the terminal wrap.
std::vector<std::string> NoticeLines(int rows, int columns) {
  const std::size_t width = static_cast<std::size_t>(std::max(columns - 1, 1));
  const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
  std::vector<std::string> lines;
  for (const std::string& text :
       {"QUELM needs a terminal of at least 80 x 25 (this one is " + size + ")",
        "QUELM needs 80 x 25, not " + size, std::string("QUELM needs 80 x 25")}) {
    lines = Wrapped(text, width);
    if (lines.size() <= static_cast<std::size_t>(std::max(rows, 1))) break;
  }
  lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(rows, 1))));
  return lines;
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
  status_valid_ = false;
  notice_shown_ = false;
  position_ = -1;
  attribute_ = -1;
  cursor_visible_ = -1;
  cursor_shape_ = -1;
}

std::string Renderer::Frame(const Page& page, const CursorState& cursor, std::string_view status) {
  std::string out;
  if (!fits()) {
    if (!notice_shown_) DrawNotice(out);
    return out;
  }
  if (!shown_valid_) {
    out += caps_.reset_attributes;
    out += caps_.clear;
    status_valid_ = false;
    attribute_ = -1;
    style_ = Style{};
  }
  DrawCells(out, page);
  shown_ = page;
  shown_valid_ = true;
  status = status.substr(0, kColumns);
  if (has_status_row() && (!status_valid_ || status != status_shown_)) DrawStatus(out, status);
  PlaceCursor(out, cursor);
  return out;
}

void Renderer::DrawNotice(std::string& out) {
  out += caps_.reset_attributes;
  out += caps_.clear;
  out += caps_.hide_cursor;
  const std::vector<std::string> lines = NoticeLines(rows_, columns_);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    out += caps_.move(static_cast<int>(row), 0);
    out += lines[row];
  }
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

// In the terminal's own colours, the row below the page is the machine's, not the PC's.
void Renderer::DrawStatus(std::string& out, std::string_view status) {
  out += caps_.move(top_ + kRows, left_);
  out += caps_.reset_attributes;
  attribute_ = -1;
  style_ = Style{};
  for (std::size_t column = 0; column < static_cast<std::size_t>(kColumns); ++column)
    out += glyphs_[column < status.size() ? static_cast<std::uint8_t>(status[column]) : ' '];
  status_shown_ = status;
  status_valid_ = true;
  position_ = -1;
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
