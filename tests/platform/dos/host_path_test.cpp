// SPDX-License-Identifier: MIT
#include "platform/dos/host_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace platform::dos {
namespace {

namespace fs = std::filesystem;

// The folder indexes are kept by these strings and the storage opens by them: they must be the
// paths std::filesystem made of the same parts, a FAT volume's root "/" too.
TEST(HostPath, JoinsAndTakesApartAsTheFileSystemLibraryDoes) {
  const struct {
    const char* folder;
    const char* name;
  } cases[] = {
      {"/srv/c", "DATA"},
      {"/", "DATA"},
      {"/srv/c/DATA", "Long name.txt"},
      {"/srv/c", "F000941.TXT"},
  };
  for (const auto& c : cases) {
    const std::string joined = JoinHost(c.folder, c.name);
    EXPECT_EQ(joined, (fs::path(c.folder) / c.name).string()) << c.folder << " + " << c.name;
    EXPECT_EQ(ParentOf(joined), fs::path(joined).parent_path().string()) << joined;
    EXPECT_STREQ(NameOf(joined), c.name) << joined;
  }
}

}  // namespace
}  // namespace platform::dos
