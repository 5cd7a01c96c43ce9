// SPDX-License-Identifier: MIT
// The console without a terminal, for tests and the replay tool: the same screen, keys from a
// script, and virtual time, so tones and pauses take no real time but keep their order.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/console_device.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_tty.h"
#include "platform/speaker/speaker.h"

namespace platform {

// Raised when the program waits for a key after the script has run out.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the key script has run out") {}
};

class HeadlessConsole final : public ConsoleDevice {
 public:
  // The next key, after the script actions that stand before it; nothing when the script
  // has run out.
  using KeySource = std::function<std::optional<std::string>()>;
  using EventSink = std::function<void(std::string_view)>;

  HeadlessConsole();

  void SetKeySource(KeySource source);
  // Receives "key NAME" (names as platform::keys::NameOf gives them) for every key handed
  // out, and the speaker's "tone FREQ TICKS" and "beep", in the order they happen.
  void SetEventSink(EventSink sink);

  Screen& screen() override { return screen_; }
  Keyboard& keyboard() override { return keyboard_; }
  Speaker& speaker() override { return speaker_; }
  Timer& timer() override { return timer_; }
  Tty& tty() override { return tty_; }
  void Present() override {}
  void SetPanelHandler(PanelHandler) override {}

  VirtualTimer& virtual_timer() { return timer_; }

 private:
  class ScriptKeyboard final : public Keyboard {
   public:
    explicit ScriptKeyboard(HeadlessConsole& owner) : owner_(owner) {}
    std::string Poll() override;
    void Wait() override;

   private:
    HeadlessConsole& owner_;
    bool exhausted_ = false;
  };

  Screen screen_;
  VirtualTimer timer_;
  Speaker speaker_{timer_};
  ScriptKeyboard keyboard_{*this};
  ScreenTty tty_{*this};
  KeySource source_;
  EventSink sink_;
};

}  // namespace platform
