// SPDX-License-Identifier: MIT
// The console on the user's terminal: the visible page drawn through /dev/tty on the alternate
// screen, keys decoded from what the terminal sends, the speaker's beep as the bell, and real
// time. F12 opens the machine's own panel; the program never sees it. Construct one in
// main(): from then on every way out of the process leaves the terminal as it was found.
#pragma once

#include <memory>
#include <string>

#include "platform/core/console_device.h"
#include "platform/core/timer.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_tty.h"
#include "platform/speaker/speaker.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_session.h"

namespace platform::terminal {

class TerminalConsole final : public ConsoleDevice {
 public:
  // Takes TERM, NO_COLOR and the locale from the environment. Throws std::runtime_error without
  // a terminal, or on one that cannot move its cursor.
  TerminalConsole();
  ~TerminalConsole() override = default;

  Screen& screen() override { return screen_; }
  Keyboard& keyboard() override { return keyboard_; }
  Speaker& speaker() override { return speaker_; }
  Timer& timer() override { return timer_; }
  Tty& tty() override { return tty_; }
  void Present() override;
  void SetPanelHandler(PanelHandler handler) override { panel_handler_ = std::move(handler); }
  void SetStatusSource(StatusSource source) override;

 private:
  class TerminalKeyboard final : public Keyboard {
   public:
    explicit TerminalKeyboard(TerminalConsole& owner) : owner_(owner) {}
    std::string Poll() override;
    void Wait() override;

   private:
    TerminalConsole& owner_;
  };
  class Panel;

  void FitToWindow();
  // Asks the status source again; true when the line changed.
  bool RefreshStatus();
  // Takes the window's new size after a resize; true when there was one.
  bool ApplyResize();
  // Reads what the terminal sent and redraws after a resize.
  void Pump();
  std::string NextDecodedKey();
  void WaitForTerminal();
  void RunPanel();
  void Show(const Page& page, const CursorState& cursor);
  CursorState ScreenCursor() const;

  TerminalCaps caps_;
  TerminalSession session_;
  Renderer renderer_;
  KeyDecoder decoder_;
  Screen screen_;
  RealTimer timer_;
  Speaker speaker_{timer_};
  TerminalKeyboard keyboard_{*this};
  ScreenTty tty_{*this};
  PanelHandler panel_handler_;
  StatusSource status_source_;
  std::string status_;
  Panel* open_panel_ = nullptr;
};

}  // namespace platform::terminal
