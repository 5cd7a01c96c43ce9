// SPDX-License-Identifier: MIT
// A loop device over an image file, standing in for a floppy drive (made with losetup, as root).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/platform/fat/peers.h"

namespace platform::block::testing {

class LoopDevice {
 public:
  LoopDevice(const std::filesystem::path& image, bool read_only) {
    const fat::testing::PeerResult result = fat::testing::RunPeer(
        std::string("losetup -f --show ") + (read_only ? "-r " : "") + "'" + image.string() + "'");
    if (result.status == 0)
      path_ = result.output.substr(0, result.output.find('\n'));
    else
      why_ = result.output;
  }
  ~LoopDevice() {
    if (!path_.empty()) fat::testing::RunPeer("losetup -d " + path_);
  }
  const std::string& path() const { return path_; }
  const std::string& why() const { return why_; }

 private:
  std::string path_;
  std::string why_;
};

}  // namespace platform::block::testing

#define SKIP_WITHOUT_LOOP(loop) \
  if ((loop).path().empty()) GTEST_SKIP() << "no loop device can be made here: " << (loop).why()
