// The console as DOS programs see it: a teletype that writes at the cursor and scrolls, and
// the keyboard for their own questions.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Thrown by a teletype whose input has ended (standard input at its end): ReadKey and ReadLine
// never return then. A key script that has run out ends the same way in the headless console,
// with its own ScriptExhausted. So a key is never empty, and no caller needs a branch for one.
struct EndOfInput {};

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
