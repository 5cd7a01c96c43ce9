// SPDX-License-Identifier: MIT
// The user's terminal (/dev/tty) held in full-screen mode: raw keys, the alternate screen, and
// the way back. The terminal is restored by the destructor and on every other way out of the
// process: exit(), SIGINT, SIGTERM, SIGHUP (the process then ends with 128 + the signal) and
// std::terminate (an uncaught exception). One session at a time.
#pragma once

#include <string>
#include <string_view>

namespace platform::terminal {

// Puts the terminal of the open session back at once (nothing when none is open): for the
// thread that ends the process on a signal.
void RestoreTerminalNow();

class TerminalSession {
 public:
  // `enter` switches the terminal to full screen, `leave` undoes it. Throws
  // std::runtime_error when there is no terminal or a session is already open.
  TerminalSession(std::string enter, std::string leave);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void Write(std::string_view bytes);
  // Whatever the terminal has sent so far; never waits.
  std::string ReadAvailable();
  // Sleeps until input arrives, the window is resized, or `timeout_ms` passes (-1: no limit).
  void WaitForInput(int timeout_ms);
  // True once after each resize of the window.
  bool TakeResize();
  // Rows and columns of the window.
  void Size(int& rows, int& columns) const;

 private:
  int fd_ = -1;
};

}  // namespace platform::terminal
