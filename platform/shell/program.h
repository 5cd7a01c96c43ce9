// SPDX-License-Identifier: MIT
// A DOS program of the machine (lha, slice, splice, format): its argument tail, standard
// input and output, and the console for its own messages and questions.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/calendar.h"
#include "platform/core/timer.h"
#include "platform/core/tty.h"
#include "platform/dos/dos.h"

namespace platform::shell {

class Input {
 public:
  virtual ~Input() = default;
  // The next byte, or -1 at the end.
  virtual int Get() = 0;
};

class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(std::string_view text) = 0;
  // A name, which may hold any code: on the console every code shows as its glyph; a file
  // or nul takes the bytes as they are.
  virtual void WriteName(std::string_view name) { Write(name); }
  // The console, when this output is the console itself: where a line may be redrawn in
  // place. Null for a file or nul.
  virtual Tty* Console() { return nullptr; }
};

struct ProgramContext {
  dos::Dos& dos;
  Tty& console;  // messages and questions: at the cursor, scrolling, in the caller's colours
  Input& in;     // standard input (a file, nul or the keyboard)
  Output& out;   // standard output (a file, nul or the console)
  Calendar& calendar;
  Timer& timer;
  std::string_view name;  // as typed, drive prefix included: "lha", "a:splice"
  std::string_view tail;  // the rest of the line, redirections removed, leading blanks dropped
};

// The entry of an outside program of the interpreter (lha, format, ...): runs it and returns
// its exit code (platform/shell/exit_codes.h).
using ProgramEntry = std::function<int(ProgramContext&)>;

}  // namespace platform::shell
