// SPDX-License-Identifier: MIT
#include "platform/shell/progress_line.h"

#include <algorithm>

namespace platform::shell {
namespace {

// One column short of the screen's 80, so that the line never wraps and scrolls.
constexpr std::size_t kWidest = 79;

// 1457664 as "1,457,664".
std::string Grouped(std::uint64_t number) {
  std::string digits = std::to_string(number);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

}  // namespace

ProgressLine::ProgressLine(Tty* console, Timer& timer, std::string what, std::uint64_t total,
                           std::uint64_t done)
    : console_(console),
      timer_(timer),
      what_(std::move(what)),
      total_(total),
      done_(std::min(total, done)) {
  if (console_) Draw(done_);
}

void ProgressLine::Add(std::uint64_t bytes) {
  done_ = std::min(total_, done_ + bytes);
  if (console_ && !hidden_ && done_ != shown_ && Due()) Draw(done_);
}

void ProgressLine::Hide() {
  if (!console_ || hidden_) return;
  Erase();
  hidden_ = true;
}

void ProgressLine::Show() {
  if (!console_ || !hidden_) return;
  hidden_ = false;
  if (Due()) return Draw(done_);
  // The figures as they stood: drawn again, not anew, so the clock of the next is kept.
  const std::int64_t drawn_at = drawn_at_;
  Draw(shown_);
  drawn_at_ = drawn_at;
}

void ProgressLine::End() {
  if (!console_) return;
  Erase();
  console_ = nullptr;
}

std::string ProgressLine::Text(const std::string& what, std::uint64_t done, std::uint64_t total) {
  const std::string figures = ": " + Grouped(done) + " of " + Grouped(total) + " bytes";
  const std::size_t room = kWidest - std::min(kWidest, figures.size());
  return what.substr(0, room) + figures;
}

bool ProgressLine::Due() {
  return timer_.NowMicros() - drawn_at_ >= kInterval || (done_ == total_ && shown_ != total_);
}

void ProgressLine::Draw(std::uint64_t figure) {
  // The figures only grow: each text covers the one before it.
  const std::string text = Text(what_, figure, total_);
  console_->Write("\r");
  console_->WriteGlyphs(text);
  width_ = text.size();
  shown_ = figure;
  drawn_at_ = timer_.NowMicros();
}

void ProgressLine::Erase() {
  if (width_ == 0) return;
  console_->Write("\r" + std::string(width_, ' ') + "\r");
  width_ = 0;
}

}  // namespace platform::shell
