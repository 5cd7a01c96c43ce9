// SPDX-License-Identifier: MIT
// A fresh machine in a temporary folder with the program on the headless console: keys come
// from a queue, speaker and command events are collected.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/machine/machine.h"
#include "program/session.h"
#include "tests/program/temp_home.h"
#include "tests/ui/headless_fixture.h"

namespace programtest {

class ProgramFixture : public uitest::HeadlessTest, protected TempHome {
 protected:
  ~ProgramFixture() override {
    session.reset();
    machine.reset();
  }

  // Builds the machine and the program (once).
  program::Program& program() {
    if (!session) {
      machine = std::make_unique<platform::Machine>(Settings(), device);
      session = std::make_unique<program::Session>(*machine, console);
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
  int Count(std::string_view event) const {
    int n = 0;
    for (const auto& e : events) n += e == event;
    return n;
  }

  std::unique_ptr<platform::Machine> machine;
  std::unique_ptr<program::Session> session;
};

}  // namespace programtest
