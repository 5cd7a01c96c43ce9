// SPDX-License-Identifier: MIT
// A listing for a program's standard output: its text gathered into few writes, and the names
// in it written as names, so that a code inside a name never acts on the console (a line feed
// would break the columns, an escape sequence would reach the terminal).
#pragma once

#include <string>
#include <string_view>

#include "platform/shell/program.h"

namespace platform::shell {

class Listing {
 public:
  explicit Listing(Output& out) : out_(out) {}
  void Text(std::string_view text) { pending_ += text; }
  void Name(std::string_view name) {
    Flush();
    out_.WriteName(name);
  }
  void Flush() {
    if (!pending_.empty()) out_.Write(pending_);
    pending_.clear();
  }

 private:
  Output& out_;
  std::string pending_;
};

}  // namespace platform::shell
