// A fresh machine in a temporary folder with the program on the headless console: keys come
// from a queue, speaker and command events are collected.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/session.h"
#include "platform/core/cells.h"
#include "platform/machine/machine.h"
#include "platform/replay/headless_console.h"
#include "ui/console.h"

namespace apptest {

class ProgramFixture : public ::testing::Test {
 protected:
  ProgramFixture() {
    static int serial = 0;
    home = std::filesystem::temp_directory_path() /
           ("quelm-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "C");
    environment["QUELM_HOME"] = home.string();
    environment["QUELM_CLOCK"] = "2026-12-21T09:30:00";
    device.SetEventSink([this](std::string_view event) { events.emplace_back(event); });
    device.SetKeySource([this]() -> std::optional<std::string> {
      if (keys.empty()) return std::nullopt;
      std::string key = keys.front();
      keys.pop_front();
      return key;
    });
  }
  ~ProgramFixture() override {
    session.reset();
    machine.reset();
    std::filesystem::remove_all(home);
  }

  // Builds the machine and the program (once).
  app::Program& program() {
    if (!session) {
      const auto settings = platform::SettingsFromEnvironment(
          [this](std::string_view name) -> std::optional<std::string> {
            const auto it = environment.find(std::string(name));
            if (it == environment.end()) return std::nullopt;
            return it->second;
          });
      machine = std::make_unique<platform::Machine>(settings, device);
      session = std::make_unique<app::Session>(*machine, console);
      session->shell().SetObserver(
          [this](std::string_view line) { events.push_back("cmd " + std::string(line)); });
    }
    return session->program();
  }

  std::filesystem::path ControlFilePath() const { return home / "C" / "quelmarc.dat"; }
  void WriteControlFile(const std::string& bytes) const {
    std::ofstream(ControlFilePath(), std::ios::binary) << bytes;
  }
  std::string ReadControlFile() const {
    std::ifstream in(ControlFilePath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  platform::Cell At(int page, int row, int column) {
    return device.screen().page(page)[platform::CellIndex(row, column)];
  }
  std::string Text(int page, int row, int column, int count) {
    std::string text;
    for (int c = column; c < column + count; ++c)
      text.push_back(static_cast<char>(At(page, row, c).ch));
    return text;
  }
  int Count(std::string_view event) const {
    int n = 0;
    for (const auto& e : events) n += e == event;
    return n;
  }

  std::filesystem::path home;
  std::map<std::string, std::string> environment;
  platform::HeadlessConsole device;
  ui::Console console{device};
  std::deque<std::string> keys;
  std::vector<std::string> events;
  std::unique_ptr<platform::Machine> machine;
  std::unique_ptr<app::Session> session;
};

}  // namespace apptest
