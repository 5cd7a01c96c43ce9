// SPDX-License-Identifier: MIT
// A machine's folder of its own for one test, with the environment the machine reads.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/machine/machine.h"
#include "tests/platform/diskette/diskette_files.h"

namespace programtest {

class TempHome {
 public:
  TempHome() {
    static int serial = 0;
    home = std::filesystem::temp_directory_path() /
           ("quelm-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "C");
    environment["QUELM_HOME"] = home.string();
    environment["QUELM_CLOCK"] = "2026-12-21T09:30:00";
    environment["QUELM_DISKETTES"] = platform::testing::TestStoreName();
  }
  ~TempHome() { std::filesystem::remove_all(home); }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  platform::MachineSettings Settings() const {
    return platform::SettingsFromEnvironment(
        [this](std::string_view name) -> std::optional<std::string> {
          const auto it = environment.find(std::string(name));
          if (it == environment.end()) return std::nullopt;
          return it->second;
        });
  }

  std::filesystem::path home;
  std::map<std::string, std::string> environment;
};

}  // namespace programtest
