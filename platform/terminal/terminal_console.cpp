// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_console.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "platform/core/keys.h"

namespace platform::terminal {
namespace {

// How often the line under the screen is looked at again while the console waits for a key:
// another terminal's quelm-drive may have swapped a diskette meanwhile.
constexpr int kStatusRefreshMs = 1000;

bool EnvironmentIsUtf8() {
  return LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

// Refused before the terminal is touched.
TerminalCaps UsableCaps() {
  Outcome<TerminalCaps> caps = LoadTerminalCaps(std::getenv("TERM"), std::getenv("NO_COLOR"));
  if (!caps) throw std::runtime_error(caps.refusal());
  return std::move(*caps);
}

std::string LeaveSequence(const TerminalCaps& caps) {
  return caps.reset_attributes + caps.reset_cursor_shape + caps.show_cursor + caps.exit_fullscreen;
}

}  // namespace

// The machine's panel drawn on a copy of the visible page; the program's pages stay as they are.
class TerminalConsole::Panel final : public PanelSurface {
 public:
  explicit Panel(TerminalConsole& owner) : owner_(owner), canvas_(owner.screen_.VisiblePage()) {}
  Page& Canvas() override { return canvas_; }
  void Present() override { owner_.Show(canvas_, CursorState{}); }
  std::string ReadKey() override {
    Present();
    for (;;) {
      std::string key = owner_.NextDecodedKey();
      if (!key.empty()) return key;
      owner_.WaitForTerminal();
    }
  }

 private:
  TerminalConsole& owner_;
  Page canvas_;
};

TerminalConsole::TerminalConsole()
    : caps_(UsableCaps()),
      session_(caps_.enter_fullscreen, LeaveSequence(caps_)),
      renderer_(caps_, EnvironmentIsUtf8()),
      decoder_(caps_.keys, EnvironmentIsUtf8()) {
  FitToWindow();
  speaker_.SetBell([this] { session_.Write(caps_.bell); });
  Present();
}

void TerminalConsole::Present() {
  ApplyResize();
  if (open_panel_) {
    open_panel_->Present();
  } else {
    Show(screen_.VisiblePage(), ScreenCursor());
  }
}

void TerminalConsole::Show(const Page& page, const CursorState& cursor) {
  const std::string bytes = renderer_.Frame(page, cursor, status_);
  if (!bytes.empty()) session_.Write(bytes);
}

CursorState TerminalConsole::ScreenCursor() const {
  // A cursor that reaches above the lower scan lines shows as a block.
  return CursorState{screen_.row(), screen_.column(), screen_.cursor_visible(),
                     screen_.cursor_start() <= 4};
}

void TerminalConsole::FitToWindow() {
  int rows = 0;
  int columns = 0;
  session_.Size(rows, columns);
  renderer_.Resize(rows, columns);
  RefreshStatus();
}

void TerminalConsole::SetStatusSource(StatusSource source) {
  status_source_ = std::move(source);
  status_.clear();
  if (RefreshStatus()) Present();
}

bool TerminalConsole::RefreshStatus() {
  if (!status_source_ || !renderer_.has_status_row()) return false;
  std::string now = status_source_();
  if (now == status_) return false;
  status_ = std::move(now);
  return true;
}

bool TerminalConsole::ApplyResize() {
  if (!session_.TakeResize()) return false;
  FitToWindow();
  return true;
}

void TerminalConsole::Pump() {
  // A resize redraws at once, even while the program only waits.
  if (ApplyResize()) Present();
  decoder_.Feed(session_.ReadAvailable(), timer_.NowMicros());
}

std::string TerminalConsole::NextDecodedKey() {
  Pump();
  return decoder_.Next(timer_.NowMicros()).value_or("");
}

void TerminalConsole::WaitForTerminal() {
  if (RefreshStatus()) Present();
  int timeout_ms = status_source_ && renderer_.has_status_row() ? kStatusRefreshMs : -1;
  if (const auto deadline = decoder_.Deadline()) {
    const std::int64_t left = *deadline - timer_.NowMicros();
    const int key_ms = left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
    timeout_ms = timeout_ms < 0 ? key_ms : std::min(timeout_ms, key_ms);
  }
  session_.WaitForInput(timeout_ms);
  Pump();
}

void TerminalConsole::RunPanel() {
  if (!panel_handler_ || open_panel_) return;
  Panel panel(*this);
  open_panel_ = &panel;
  try {
    panel_handler_(panel);
  } catch (...) {
    open_panel_ = nullptr;
    Present();
    throw;
  }
  open_panel_ = nullptr;
  Present();
}

std::string TerminalConsole::TerminalKeyboard::Poll() {
  for (;;) {
    std::string key = owner_.NextDecodedKey();
    if (!keys::IsExtended(key, kF12)) return key;
    owner_.RunPanel();
  }
}

void TerminalConsole::TerminalKeyboard::Wait() { owner_.WaitForTerminal(); }

}  // namespace platform::terminal
