// SPDX-License-Identifier: MIT
#include "platform/machine/stdio_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/cp437.h"
#include "platform/shell/interpreter.h"

namespace platform {
namespace {

// One byte of standard input; -1 at its end.
int ReadByte() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

// CP437 as UTF-8 for a pipe or a terminal: a control code shows as its glyph unless it is one
// of the teletype's own (CR, LF, BS, TAB, BEL) and `acting` is set, so that an escape
// sequence or a line break inside a name never reaches the terminal raw.
std::string HostText(std::string_view text, bool acting) {
  constexpr std::string_view kActing = "\r\n\b\t\a";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80 && (!cp437::IsControl(code) || (acting && kActing.find(c) != kActing.npos)))
      out += c;
    else
      out += cp437::Utf8(cp437::IsControl(code) ? cp437::Glyph(code) : cp437::TextChar(code));
  }
  return out;
}

std::string KeyOf(int byte) {
  return byte == '\n' ? "\r" : std::string(1, static_cast<char>(byte));
}

}  // namespace

std::string StdioConsole::StdinKeyboard::Poll() {
  output_.Flush();
  pollfd ready{STDIN_FILENO, POLLIN, 0};
  if (::poll(&ready, 1, 0) <= 0) return "";
  const int byte = ReadByte();
  return byte < 0 ? "" : KeyOf(byte);
}

void StdioConsole::StdinKeyboard::Wait() {
  output_.Flush();
  pollfd ready{STDIN_FILENO, POLLIN, 0};
  ::poll(&ready, 1, -1);
}

void StdioConsole::StdioTty::Write(std::string_view text) { output_.Put(HostText(text, true)); }

void StdioConsole::StdioTty::WriteGlyphs(std::string_view text) {
  output_.Put(HostText(text, false));
}

std::string StdioConsole::StdioTty::ReadKey() {
  output_.Flush();
  const int byte = ReadByte();
  if (byte < 0) throw EndOfInput{};
  return KeyOf(byte);
}

std::string StdioConsole::StdioTty::ReadLine(std::size_t max) {
  output_.Flush();
  std::string line;
  int byte = ReadByte();
  if (byte < 0) throw EndOfInput{};
  for (; byte >= 0 && byte != '\n'; byte = ReadByte())
    if (byte != '\r' && line.size() < max) line += static_cast<char>(byte);
  Write(line + "\r\n");
  return line;
}

}  // namespace platform
