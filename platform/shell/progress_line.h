// How far a tool has come in writing or reading a file on a slow medium (a real floppy drive
// takes most of a minute for a diskette), as one line redrawn in place on the console:
// "Writing DOCS1224.L01: 123,904 of 1,457,664 bytes". It is drawn when it starts and then at
// most four times a second by the machine's clock, and erased when it ends, so that the tool's
// next line is written where this one stood, as it would be without it.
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
  // that is not the console). `what`: "Writing DOCS1224.L01".
  ProgressLine(Tty* console, Timer& timer, std::string what, std::uint64_t total);
  ~ProgressLine() { End(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `bytes` more are done.
  void Add(std::uint64_t bytes);
  // Erases the line; nothing more is drawn.
  void End();

  // "Writing DOCS1224.L01: 123,904 of 1,457,664 bytes", cut to fit on one line.
  static std::string Text(const std::string& what, std::uint64_t done, std::uint64_t total);

 private:
  void Draw();

  Tty* console_;
  Timer& timer_;
  std::string what_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  std::int64_t drawn_at_ = 0;
  std::size_t width_ = 0;  // of the text drawn last
};

}  // namespace platform::shell
