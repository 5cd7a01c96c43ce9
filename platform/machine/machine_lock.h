// SPDX-License-Identifier: MIT
// One program at a time on a machine: quelm, quelm-dos and quelm-replay each hold the machine
// folder's lock while they run, taken before anything of the machine is touched. It is a kernel
// lock on a file of the folder, not the file's presence: the lock of a process that was killed
// goes with it. quelm-drive takes none: it is the hand that swaps the diskettes meanwhile.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Another process holds the machine; what() says so in one line, naming that process.
class MachineInUse : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MachineLock {
 public:
  // Takes the lock of the machine folder `home`, making the folder when it is missing; throws
  // MachineInUse when another process holds it, std::runtime_error when it cannot be taken.
  explicit MachineLock(const std::filesystem::path& home);
  ~MachineLock();
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;

 private:
  int fd_ = -1;
};

// The machine folder the environment names (QUELM_HOME, or its default), made absolute;
// throws MachineConfigError as SettingsFromEnvironment does.
std::filesystem::path MachineHome(
    const std::function<std::optional<std::string>(std::string_view)>& getenv);

}  // namespace platform
