// SPDX-License-Identifier: MIT
#include "platform/shell/ask_letter.h"

#include <string>

#include "platform/core/text.h"

namespace platform::shell {

char AskLetter(Tty& console, std::string_view letters) {
  for (;;) {
    const std::string key = console.ReadKey();
    const char letter = platform::UpperChar(key[0]);
    if (key.size() == 1 && letters.find(letter) != std::string_view::npos) {
      console.Write(std::string(1, letter) + "\r\n");
      return letter;
    }
  }
}

}  // namespace platform::shell
