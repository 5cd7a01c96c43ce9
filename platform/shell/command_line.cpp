// SPDX-License-Identifier: MIT
#include "platform/shell/command_line.h"

#include <array>

#include "platform/core/text.h"
#include "platform/dos/names.h"

namespace platform::shell {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kWordEnds = " \t/;,=+";
// Internal commands that a path may follow without a blank.
constexpr std::array<std::string_view, 7> kPathCommands = {"CD", "CHDIR", "MD", "MKDIR",
                                                           "RD", "RMDIR", "DIR"};

}  // namespace

std::string Trim(std::string_view text) { return std::string(platform::Trim(text, kBlanks)); }

std::optional<Redirected> SplitRedirections(std::string_view line) {
  Redirected out;
  std::string command;
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == '|') return std::nullopt;
    if (c != '<' && c != '>') {
      command += c;
      ++i;
      continue;
    }
    bool append = false;
    ++i;
    if (c == '>' && i < line.size() && line[i] == '>') {
      append = true;
      ++i;
    }
    while (i < line.size() && kBlanks.find(line[i]) != std::string_view::npos) ++i;
    const std::size_t start = i;
    while (i < line.size() && std::string_view(" \t<>|").find(line[i]) == std::string_view::npos)
      ++i;
    if (i == start) return std::nullopt;
    const std::string name(line.substr(start, i - start));
    if (c == '<') {
      out.input = name;
    } else {
      out.output = name;
      out.append = append;
    }
  }
  out.command = Trim(command);
  return out;
}

CommandWord SplitCommandWord(std::string_view command) {
  std::size_t end = command.find_first_of(kWordEnds);
  if (end == std::string_view::npos) end = command.size();
  std::string_view word = command.substr(0, end);
  const std::size_t path = word.find_first_of("\\.");
  if (path != std::string_view::npos) {
    const std::string head = dos::UpperCase(word.substr(0, path));
    for (std::string_view name : kPathCommands)
      if (head == name) {
        end = path;
        word = word.substr(0, path);
        break;
      }
  }
  CommandWord out;
  out.word = std::string(word);
  out.tail = Trim(command.substr(end));
  return out;
}

}  // namespace platform::shell
