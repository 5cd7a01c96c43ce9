// SPDX-License-Identifier: MIT
// The field's FAT tools (mtools, dosfstools) as test peers, run on image files.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace platform::fat::testing {

struct PeerResult {
  int status = -1;
  std::string output;  // stdout and stderr
};

// Runs a shell command line with the peers' settings: UTC times, mtools taking any geometry.
inline PeerResult RunPeer(const std::string& command) {
  const std::string line = "TZ=UTC MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0 " + command + " 2>&1";
  PeerResult result;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline bool HavePeer(const std::string& program) {
  return RunPeer("command -v " + program + " >/dev/null").status == 0;
}

// `fsck.fat -n` on the image: "" when clean, its report otherwise.
inline std::string FsckReport(const std::string& image) {
  const PeerResult result = RunPeer("fsck.fat -n '" + image + "'");
  return result.status == 0 ? "" : result.output;
}

}  // namespace platform::fat::testing

#define SKIP_WITHOUT_PEERS()                                                       \
  do {                                                                             \
    if (!::platform::fat::testing::HavePeer("fsck.fat") ||                         \
        !::platform::fat::testing::HavePeer("mdir"))                               \
      GTEST_SKIP() << "mtools and dosfstools are not installed (scripts/deps.sh)"; \
  } while (0)
