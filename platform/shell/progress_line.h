// SPDX-License-Identifier: MIT
// How far a tool has come in writing or reading a file on a slow medium (a real floppy drive
// takes most of a minute for a diskette), as one line redrawn in place on the console:
// "Writing DOCS1224.L01: 123,904 of 1,457,664 bytes". It is drawn when it starts, then at most
// four times a second by the machine's clock and once more when the whole is done, and erased
// when it ends, so that the tool's next line is written where this one stood, as it would be
// without it. A tool that writes lines of its own meanwhile hides it before each and shows it
// again below.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/timer.h"
#include "platform/core/tty.h"

namespace platform::shell {

class ProgressLine {
 public:
  // The time between two drawings.
  static constexpr std::int64_t kInterval = 250'000;  // microseconds

  // `console` at the start of a line, or null when nothing is shown (a fast medium, output
  // that is not the console). `what`: "Writing DOCS1224.L01"; `done` of `total` so far.
  ProgressLine(Tty* console, Timer& timer, std::string what, std::uint64_t total,
               std::uint64_t done = 0);
  ~ProgressLine() { End(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `bytes` more are done.
  void Add(std::uint64_t bytes);
  // Erases the line, so that the tool writes where it stood; nothing is drawn until Show.
  void Hide();
  // With the console at the start of a line again: draws the line there, with new figures
  // when they are due and else as it stood.
  void Show();
  // Erases the line; nothing more is drawn.
  void End();

  // "Writing DOCS1224.L01: 123,904 of 1,457,664 bytes", cut to fit on one line.
  static std::string Text(const std::string& what, std::uint64_t done, std::uint64_t total);

 private:
  // Whether new figures are to be drawn: the interval has passed, or the whole is done and not
  // shown yet.
  bool Due();
  void Draw(std::uint64_t figure);
  void Erase();

  Tty* console_;
  Timer& timer_;
  std::string what_;
  std::uint64_t total_;
  std::uint64_t done_;
  std::uint64_t shown_ = 0;  // the figure drawn last
  std::int64_t drawn_at_ = 0;
  std::size_t width_ = 0;  // of the text on the console, 0 when none is
  bool hidden_ = false;
};

}  // namespace platform::shell
