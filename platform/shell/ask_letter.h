// SPDX-License-Identifier: MIT
// The one-key questions of the interpreter's programs ("Overwrite? [Y/N/A]", "(Y/N)?").
#pragma once

#include <string_view>

#include "platform/core/tty.h"

namespace platform::shell {

// Waits for a key that is one of `letters` (upper-case; typed in either case), ignoring every
// other key, writes the letter upper-case and a line end, and returns it upper-case.
char AskLetter(Tty& console, std::string_view letters);

}  // namespace platform::shell
