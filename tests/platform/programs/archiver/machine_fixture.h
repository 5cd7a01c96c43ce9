// SPDX-License-Identifier: MIT
// A fresh machine in a temporary folder for the archiver's programs: drive C: a host folder,
// drive A: a box of diskettes, the headless console with keys from a queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/machine/machine.h"
#include "platform/replay/headless_console.h"
#include "platform/replay/snapshot.h"
#include "tests/platform/diskette/diskette_files.h"
#include "tests/platform/programs/archiver/samples.h"
#include "tests/support/host_files.h"

namespace platform::programs {

namespace fs = std::filesystem;

class ArchiverMachine : public ::testing::Test {
 public:
  static void Write(const fs::path& path, const std::string& bytes,
                    std::int64_t unix_time = 1766300000) {
    testing::WriteHostFile(path, bytes, unix_time);
  }
  static std::string Read(const fs::path& path) { return testing::ReadHostFile(path); }
  static std::int64_t UnixTime(const fs::path& path) { return testing::HostFileTime(path); }
  // Runs a host command (a peer LZH tool); true when it exits with 0.
  static bool Host(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }

 protected:
  void SetUp() override {
    fs::create_directories(home_ / "C");
    fs::create_directories(home_ / "A");
    MachineSettings settings;
    settings.home = home_;
    settings.drives['C'] = {DriveSetting::Kind::kFolder, home_ / "C"};
    settings.drives['A'] = {DriveSetting::Kind::kBox, home_ / "A", testing::TestStore()};
    settings.clock = DateTime{2026, 12, 21, 10, 30, 0};
    console_.SetKeySource([this]() -> std::optional<std::string> {
      if (on_key_) on_key_();
      if (keys_.empty()) return std::nullopt;
      std::string key = keys_.front();
      keys_.pop_front();
      return key;
    });
    machine_ = std::make_unique<Machine>(settings, console_);
  }

  void TearDown() override { machine_.reset(); }

  // The line's exit code.
  int Run(const std::string& line) { return machine_->RunInterpreterLine(line); }
  void Keys(std::initializer_list<std::string> keys) { keys_.insert(keys_.end(), keys); }
  // Called whenever a program waits for a key, before the key is given.
  void OnKey(std::function<void()> action) { on_key_ = std::move(action); }
  std::string Screen() const {
    return PageText(const_cast<HeadlessConsole&>(console_).screen().VisiblePage());
  }

  fs::path C(const std::string& relative = "") const {
    return relative.empty() ? home_ / "C" : home_ / "C" / relative;
  }
  diskette::DisketteBox& Box() { return *machine_->Box('A'); }
  testing::DisketteFiles Diskette(const std::string& label) { return {Box(), label}; }

  testing::TempFolder temp_{"lzh"};
  const fs::path& home_ = temp_.path();
  HeadlessConsole console_;
  std::deque<std::string> keys_;
  std::function<void()> on_key_;
  std::unique_ptr<Machine> machine_;
};

}  // namespace platform::programs
