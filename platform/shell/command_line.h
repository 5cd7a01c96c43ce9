// SPDX-License-Identifier: MIT
// A command line taken apart: redirections out, the command word and its tail.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::shell {

struct Redirected {
  std::string command;                // the line without its redirections, blanks trimmed
  std::optional<std::string> input;   // after "<"
  std::optional<std::string> output;  // after ">" or ">>"
  bool append = false;                // ">>"
};

// Nothing when a redirection names no file or the line holds a pipe.
std::optional<Redirected> SplitRedirections(std::string_view line);

struct CommandWord {
  std::string word;  // as typed: "cd", "a:", "a:splice", "lha"
  std::string tail;  // the rest, leading blanks dropped
};

// The word ends at a blank, a switch or a separator; an internal command also ends where a
// path starts ("cd\tmp$$$", "cd..").
CommandWord SplitCommandWord(std::string_view command);

std::string Trim(std::string_view text);

}  // namespace platform::shell
