// SPDX-License-Identifier: MIT
// A host file system of a few kilobytes (a tmpfs in a mount namespace of the test's own, as
// root), for images that meet a full host file system.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace platform::block::testing {

class SmallFileSystem {
 public:
  // `kilobytes` of room at `folder` (made when missing); the mount is seen by this process
  // alone and goes with it.
  SmallFileSystem(const std::filesystem::path& folder, int kilobytes) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
      why_ = std::string("no mount namespace of its own: ") + std::strerror(errno);
    else if (mount("tmpfs", folder_.c_str(), "tmpfs", 0,
                   ("size=" + std::to_string(kilobytes) + "k").c_str()) != 0)
      why_ = std::string("no tmpfs: ") + std::strerror(errno);
    else
      mounted_ = true;
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace platform::block::testing

#define SKIP_WITHOUT_SMALL_FILE_SYSTEM(small) \
  if (!(small).mounted()) GTEST_SKIP() << (small).why()
