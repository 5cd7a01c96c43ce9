// SPDX-License-Identifier: MIT
// One archive of the configuration: what to back up and the short name of its archive file.
#pragma once

#include <string>

namespace program {

struct ArchiveEntry {
  std::string SourceSpec;
  std::string BackupName;
};

constexpr int kArchiveSlots = 20;

}  // namespace program
