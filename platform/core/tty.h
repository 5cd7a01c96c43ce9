// SPDX-License-Identifier: MIT
// The console as DOS programs see it: a teletype that writes at the cursor and scrolls, and
// the keyboard for their own questions.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace platform {

// The end of a teletype's input (standard input at its end). ReadKey and ReadLine throw it
// instead of returning: a key is never empty, and a line is never cut short for it (a last
// line without its line feed is read whole, and the next read throws). A key script that has
// run out ends the same way in the headless console, with its own ScriptExhausted. So no caller
// needs a branch for an empty key or for the end of the keyboard.
class EndOfInput : public std::exception {
 public:
  const char* what() const noexcept override { return "the console's input has ended"; }
};

class Tty {
 public:
  virtual ~Tty() = default;
  // CP437 text; CR, LF, BS, TAB and BEL act as on a teletype.
  virtual void Write(std::string_view text) = 0;
  // CP437 text shown as it stands, every code its glyph and none acting: names, which may
  // hold any code.
  virtual void WriteGlyphs(std::string_view text) = 0;
  // Waits for one key: one character, or NUL and the scan code.
  virtual std::string ReadKey() = 0;
  // Reads one line, echoed, up to Enter (not included); at most `max` characters.
  virtual std::string ReadLine(std::size_t max = 127) = 0;
};

}  // namespace platform
