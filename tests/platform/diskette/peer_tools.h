// SPDX-License-Identifier: MIT
// The field's FAT tools (mtools, dosfstools) as peers of a test: a command's status and output.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::testing {

struct Ran {
  int status = -1;
  std::string output;  // standard output and standard error
};

inline Ran RunPeer(const std::string& command) {
  Ran ran;
  FILE* pipe = ::popen(("MTOOLS_SKIP_CHECK=1 " + command + " 2>&1").c_str(), "r");
  if (!pipe) return ran;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    ran.output.append(buffer, got);
  const int status = ::pclose(pipe);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

inline bool HavePeer(const std::string& tool) {
  return RunPeer("command -v " + tool + " >/dev/null").status == 0;
}

}  // namespace platform::testing

// Skips the test, with the reason, where a peer tool is missing.
#define REQUIRE_PEER(tool)                \
  if (!platform::testing::HavePeer(tool)) \
  GTEST_SKIP() << tool                    \
               << " is not installed "    \
                  "(scripts/deps.sh installs it)"
