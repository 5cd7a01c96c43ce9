// The console on plain pipes, for scripts: the teletype writes to standard output (CP437 as
// UTF-8, control codes other than the teletype's own as their glyphs), keys and lines come from
// standard input (a line feed is Enter). At the end of the input the teletype throws
// EndOfInput. The screen pages exist but are never shown.
#pragma once

#include "platform/core/console_device.h"
#include "platform/core/timer.h"
#include "platform/core/tty.h"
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

 private:
  class StdinKeyboard final : public Keyboard {
   public:
    std::string Poll() override;
    void Wait() override;
  };
  class StdioTty final : public Tty {
   public:
    void Write(std::string_view text) override;
    void WriteGlyphs(std::string_view text) override;
    std::string ReadKey() override;
    std::string ReadLine(std::size_t max) override;
  };

  Screen screen_;
  RealTimer timer_;
  Speaker speaker_{timer_, DeviceOpening::kAtFirstTone};  // scripts mostly sound none
  StdinKeyboard keyboard_;
  StdioTty tty_;
};

}  // namespace platform
