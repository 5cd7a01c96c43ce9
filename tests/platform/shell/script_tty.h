// SPDX-License-Identifier: MIT
// A teletype for tests: what is written collects in a string; keys come from a script, each
// optionally preceded by an action (a hand inserting a diskette). Running out of keys throws.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/core/tty.h"

namespace platform::testing {

class ScriptTty final : public Tty {
 public:
  void Write(std::string_view text) override { written += text; }
  void WriteGlyphs(std::string_view text) override { written += text; }
  std::string ReadKey() override {
    if (keys_.empty()) throw std::runtime_error("the test's key script ran out");
    auto [action, key] = keys_.front();
    keys_.pop_front();
    if (action) action();
    return key;
  }
  std::string ReadLine(std::size_t max) override {
    std::string line;
    for (std::string key = ReadKey(); key != "\r"; key = ReadKey()) line += key;
    Write(line + "\r\n");
    return line.substr(0, max);
  }
  // Each character a key; "\r" is Enter.
  void Type(std::string_view text) {
    for (char c : text) keys_.push_back({nullptr, std::string(1, c)});
  }
  void Then(std::function<void()> action, std::string key) {
    keys_.push_back({std::move(action), std::move(key)});
  }
  bool Finished() const { return keys_.empty(); }

  std::string written;

 private:
  std::deque<std::pair<std::function<void()>, std::string>> keys_;
};

}  // namespace platform::testing
