// SPDX-License-Identifier: MIT
// The PC's video, keyboard and speaker as one device: on a real terminal, or headless for
// tests and the replay tool. The machine and the program reach them only through this.
#pragma once

#include <functional>
#include <string>

#include "platform/core/panel.h"
#include "platform/core/timer.h"
#include "platform/core/tty.h"

namespace platform {

class Screen;    // platform/screen/screen.h: the three pages, cursor and current colours
class Keyboard;  // platform/screen/keyboard.h: keys as ReadKey returns them
class Speaker;   // platform/speaker/speaker.h: the tone queue and the beep

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  virtual Screen& screen() = 0;
  virtual Keyboard& keyboard() = 0;
  virtual Speaker& speaker() = 0;
  virtual Timer& timer() = 0;
  // The console as a teletype for DOS programs (at the cursor, scrolling, current colours).
  virtual Tty& tty() = 0;
  // Shows the visible page as it stands now (a terminal flushes; headless does nothing).
  virtual void Present() = 0;
  // The machine's own panel behind F12; the headless console has no F12 and ignores it.
  virtual void SetPanelHandler(PanelHandler handler) = 0;
  // The machine's own line below the screen, where a terminal has a row to spare: `source` gives
  // its text, and is asked again while the console waits for a key. Only a terminal has the row.
  using StatusSource = std::function<std::string()>;
  virtual void SetStatusSource(StatusSource) {}
};

}  // namespace platform
