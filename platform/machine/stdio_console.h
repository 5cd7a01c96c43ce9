// SPDX-License-Identifier: MIT
// The console on plain pipes, for scripts: the teletype writes to standard output (CP437 as
// UTF-8, control codes other than the teletype's own as their glyphs), keys and lines come from
// standard input (a line feed is Enter). At the end of the input the teletype throws
// EndOfInput. The screen pages exist but are never shown. What is written is held and written
// in batches: before any input is read, a short while after it was written, and at the end.
#pragma once

#include <unistd.h>

#include "platform/core/console_device.h"
#include "platform/core/timer.h"
#include "platform/core/tty.h"
#include "platform/machine/held_output.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/speaker/speaker.h"

namespace platform {

class StdioConsole final : public ConsoleDevice {
 public:
  Screen& screen() override { return screen_; }
  Keyboard& keyboard() override { return keyboard_; }
  Speaker& speaker() override { return speaker_; }
  Timer& timer() override { return timer_; }
  Tty& tty() override { return tty_; }
  void Present() override {}
  void SetPanelHandler(PanelHandler) override {}
  // From any thread, as the process ends on a signal: what is held is written.
  void FlushAtExit() { output_.FlushAtExit(); }

  // How long written bytes are held at most before they are written.
  static constexpr std::int64_t kHoldMicros = 50'000;

 private:
  class StdinKeyboard final : public Keyboard {
   public:
    explicit StdinKeyboard(HeldOutput& output) : output_(output) {}
    std::string Poll() override;
    void Wait() override;

   private:
    HeldOutput& output_;
  };
  class StdioTty final : public Tty {
   public:
    explicit StdioTty(HeldOutput& output) : output_(output) {}
    void Write(std::string_view text) override;
    void WriteGlyphs(std::string_view text) override;
    std::string ReadKey() override;
    std::string ReadLine(std::size_t max) override;

   private:
    HeldOutput& output_;
  };

  Screen screen_;
  RealTimer timer_;
  Speaker speaker_{timer_, DeviceOpening::kAtFirstTone};  // scripts mostly sound none
  HeldOutput output_{STDOUT_FILENO, timer_, kHoldMicros};
  StdinKeyboard keyboard_{output_};
  StdioTty tty_{output_};
};

}  // namespace platform
