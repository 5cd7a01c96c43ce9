// SPDX-License-Identifier: MIT
// The few terminfo look-ups the terminal back end makes, kept apart because <term.h> defines
// macros with ordinary names (bell, columns, lines ...).
#pragma once

#include <optional>
#include <string>

namespace platform::terminal::terminfo {

// Loads the entry of `term`; false when terminfo does not know it.
bool Load(const char* term);
// A string capability of the loaded entry, or nothing when the terminal lacks it.
std::optional<std::string> String(const char* name);
// A numeric capability, or -1.
int Number(const char* name);
// A parameterised string with its parameters filled in.
std::string Format(const std::string& capability, int first, int second = 0);

}  // namespace platform::terminal::terminfo
