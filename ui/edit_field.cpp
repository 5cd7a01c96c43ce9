// SPDX-License-Identifier: MIT
#include "ui/edit_field.h"

#include <algorithm>

#include "platform/core/keys.h"

namespace ui {
namespace {

namespace keys = platform::keys;

constexpr int kEdgeToneHz = 1000;
constexpr int kEdgeToneTicks = 2;

class Field {
 public:
  Field(Console& console, const std::string& text, int width)
      : console_(console),
        row_(console.CursorRow()),
        column_(console.CursorColumn()),
        width_(std::min(width, 81 - column_)),
        text_(text.substr(0, width_)),
        position_(std::min(static_cast<int>(text_.size()) + 1, width_)) {}

  int width() const { return width_; }
  const std::string& text() const { return text_; }

  void Clear() {
    console_.Locate(row_, column_);
    console_.PrintBlanks(width_);
    console_.Locate(row_, column_);
    console_.PrintText(text_);
  }

  // Reads one key and acts on it; false when the key ends the editing.
  bool Edit(std::string& key) {
    console_.SetCursorShape(insert_ ? 0 : 6, 7);
    console_.Locate(row_, column_ + position_ - 1, 1);
    key = console_.WaitKey();
    const bool goes_on = key.size() == 2 && key[0] == '\0' ? Extended(key[1]) : Ordinary(key);
    if (!goes_on) return false;
    position_ = std::min(position_, width_);
    Redraw();
    return true;
  }

 private:
  bool Extended(char scan_code) {
    switch (static_cast<unsigned char>(scan_code)) {
      case keys::kHome:
        position_ = 1;
        return true;
      case keys::kLeft:
        Step(position_ > 1, -1);
        return true;
      case keys::kRight:
        Step(position_ < width_, +1);
        return true;
      case keys::kEnd:
        ToEnd();
        return true;
      case keys::kIns:
        insert_ = !insert_;
        return true;
      case keys::kDel:
        if (position_ <= static_cast<int>(text_.size())) text_.erase(position_ - 1, 1);
        return true;
      default:
        return false;
    }
  }

  bool Ordinary(const std::string& key) {
    if (key == keys::kTab || key == keys::kEnter || key == keys::kEsc) return false;
    if (key == keys::kBackspace) {
      if (position_ > 1 && position_ - 2 < static_cast<int>(text_.size()))
        text_.erase(position_ - 2, 1);
      Step(position_ > 1, -1);
      return true;
    }
    Type(key[0]);
    return true;
  }

  void Step(bool possible, int delta) {
    if (possible)
      position_ += delta;
    else
      FieldEdgeTone(console_);
  }

  void ToEnd() {
    const auto last = text_.find_last_not_of(' ');
    if (last != std::string::npos) position_ = static_cast<int>(last) + 2;
  }

  void Type(char c) {
    if (static_cast<int>(text_.size()) < position_) text_.resize(position_, ' ');
    if (insert_) {
      text_.insert(text_.begin() + (position_ - 1), c);
      if (static_cast<int>(text_.size()) > width_) text_.resize(width_);
    } else {
      text_[position_ - 1] = c;
    }
    ++position_;
  }

  void Redraw() {
    console_.Locate(row_, column_, 0);
    console_.PrintText(text_);
    console_.PrintBlanks(width_ - static_cast<int>(text_.size()));
  }

  Console& console_;
  int row_;
  int column_;
  int width_;
  std::string text_;
  int position_;
  bool insert_ = false;
};

}  // namespace

void FieldEdgeTone(Console& console) { console.PlayTone(kEdgeToneHz, kEdgeToneTicks); }

void EditField(Console& console, std::string& text, int& width, std::string& key) {
  if (width <= 0) return;
  Field field(console, text, width);
  width = field.width();
  key.clear();
  field.Clear();
  while (field.Edit(key)) {
  }
  if (key == keys::kEsc) return;
  const auto last = field.text().find_last_not_of(' ');
  text = last == std::string::npos ? std::string() : field.text().substr(0, last + 1);
}

}  // namespace ui
