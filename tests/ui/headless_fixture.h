// SPDX-License-Identifier: MIT
// A console on the headless device with a queue of keys and the speaker's events.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/cells.h"
#include "platform/core/cp437.h"
#include "platform/replay/headless_console.h"
#include "ui/console.h"

namespace uitest {

class HeadlessTest : public ::testing::Test {
 protected:
  HeadlessTest() {
    device.SetEventSink([this](std::string_view event) { events.emplace_back(event); });
    device.SetKeySource([this]() -> std::optional<std::string> {
      if (keys.empty()) return std::nullopt;
      std::string key = keys.front();
      keys.pop_front();
      return key;
    });
  }

  platform::Cell At(int page, int row, int column) {
    return device.screen().page(page)[platform::CellIndex(row, column)];
  }
  // The characters of a page's row from `column`, `count` cells, as CP437 bytes.
  std::string Text(int page, int row, int column, int count) {
    std::string text;
    for (int c = column; c < column + count; ++c)
      text.push_back(static_cast<char>(At(page, row, c).ch));
    return text;
  }
  static std::string Cp437(std::string_view utf8) {
    return platform::cp437::FromUtf8(utf8).value();
  }

  platform::HeadlessConsole device;
  ui::Console console{device};
  std::deque<std::string> keys;
  std::vector<std::string> events;
};

}  // namespace uitest
