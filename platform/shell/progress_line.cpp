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

ProgressLine::ProgressLine(Tty* console, Timer& timer, std::string what, std::uint64_t total)
    : console_(console), timer_(timer), what_(std::move(what)), total_(total) {
  if (console_) Draw();
}

void ProgressLine::Add(std::uint64_t bytes) {
  done_ = std::min(total_, done_ + bytes);
  if (console_ && timer_.NowMicros() - drawn_at_ >= kInterval) Draw();
}

void ProgressLine::End() {
  if (!console_) return;
  console_->Write("\r" + std::string(width_, ' ') + "\r");
  console_ = nullptr;
}

std::string ProgressLine::Text(const std::string& what, std::uint64_t done, std::uint64_t total) {
  const std::string figures = ": " + Grouped(done) + " of " + Grouped(total) + " bytes";
  const std::size_t room = kWidest - std::min(kWidest, figures.size());
  return what.substr(0, room) + figures;
}

void ProgressLine::Draw() {
  // The figures only grow: each text covers the one before it.
  const std::string text = Text(what_, done_, total_);
  console_->Write("\r");
  console_->WriteGlyphs(text);
  width_ = text.size();
  drawn_at_ = timer_.NowMicros();
}

}  // namespace platform::shell
