// SPDX-License-Identifier: MIT
// The console as a teletype for DOS programs, writing on the device's screen at the cursor of
// the active page in the current colours.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/console_device.h"
#include "platform/core/tty.h"

namespace platform {

class ScreenTty final : public Tty {
 public:
  explicit ScreenTty(ConsoleDevice& device) : device_(device) {}

  void Write(std::string_view text) override;

  void WriteGlyphs(std::string_view text) override;
  std::string ReadKey() override;
  std::string ReadLine(std::size_t max = 127) override;

 private:
  void WriteChar(std::uint8_t ch);
  // Shows the cursor while the user is asked for input, as DOS does.
  std::string WaitWithCursor();

  ConsoleDevice& device_;
};

}  // namespace platform
