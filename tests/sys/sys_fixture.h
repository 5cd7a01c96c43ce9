// SPDX-License-Identifier: MIT
// The program's services on a fresh machine in a temporary folder: C:, D: (with a DATA
// folder), A: a box with MONDAY inserted, the clock at Monday 21 December 2026, a headless
// console whose keys come from `keys_`.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "platform/machine/machine.h"
#include "platform/replay/headless_console.h"
#include "sys/command_shell.h"
#include "sys/disk_services.h"
#include "tests/platform/diskette/diskette_files.h"
#include "tests/support/host_files.h"

namespace sys {

class SysTest : public ::testing::Test {
 protected:
  SysTest() {
    std::filesystem::create_directories(d() / "DATA");
    console_.SetKeySource([this]() -> std::optional<std::string> {
      if (keys_.empty()) return std::nullopt;
      auto [action, key] = keys_.front();
      keys_.pop_front();
      if (action) action();
      return key;
    });
    machine_ = std::make_unique<platform::Machine>(Settings(), console_);
    shell_ = std::make_unique<CommandShell>(*machine_);
    services_ = std::make_unique<DiskServices>(*machine_);
    box().Insert("MONDAY");
  }

  platform::MachineSettings Settings() {
    std::map<std::string, std::string> env{{"QUELM_HOME", home().string()},
                                           {"QUELM_DRIVE_D", d().string()},
                                           {"QUELM_CLOCK", "2026-12-21T10:30:00"},
                                           {"QUELM_DISKETTES", platform::testing::TestStoreName()}};
    return platform::SettingsFromEnvironment(
        [&](std::string_view name) -> std::optional<std::string> {
          auto it = env.find(std::string(name));
          if (it == env.end()) return std::nullopt;
          return it->second;
        });
  }

  std::filesystem::path home() const { return temp_.path() / "home"; }
  std::filesystem::path c() const { return home() / "C"; }
  std::filesystem::path d() const { return temp_.path() / "D"; }
  // The files of the diskette in drive A:.
  platform::testing::DisketteFiles a() { return {box(), *box().Inserted()}; }
  platform::diskette::DisketteBox& box() { return *machine_->Box('A'); }
  platform::dos::Dos& dos() { return machine_->dos(); }

  void Keys(std::string_view text) {
    for (char c : text) keys_.push_back({nullptr, std::string(1, c)});
  }

  platform::testing::TempFolder temp_;
  std::deque<std::pair<std::function<void()>, std::string>> keys_;
  platform::HeadlessConsole console_;
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<CommandShell> shell_;
  std::unique_ptr<DiskServices> services_;
};

}  // namespace sys
