// SPDX-License-Identifier: MIT
// A small machine with a slow drive, for the tools' progress: C: a host folder, A: a 1.44 MB
// diskette image behind a drive as slow as a real floppy (its sectors take virtual time), B: the
// same kind of image at a disk's speed; a virtual clock and a scripted console.
#pragma once

#include <gtest/gtest.h>

#include "platform/block/image_file_device.h"
#include "platform/diskette/image_diskette.h"
#include "platform/dos/fat_drive.h"
#include "platform/dos/host_dos.h"
#include "platform/shell/interpreter.h"
#include "tests/platform/block/slow_device.h"
#include "tests/platform/shell/script_tty.h"
#include "tests/support/host_files.h"

namespace platform::testing {

class SlowDriveTest : public ::testing::Test {
 protected:
  SlowDriveTest() {
    std::filesystem::create_directories(c());
    std::map<char, std::unique_ptr<dos::Drive>> drives;
    auto slow = std::make_unique<SlowDevice>(BlankImage("slow.img"), timer_);
    slow_ = slow.get();
    drives['A'] = dos::MakeFatDrive(std::move(slow), "slow.img");
    drives['B'] = dos::MakeFatDrive(BlankImage("fast.img"), "fast.img");
    drives['C'] = dos::MakeFolderDrive(c(), false);
    dos_ = dos::MakeHostDos(std::move(drives), [this] { return calendar_.Now(); });
  }

  std::unique_ptr<block::BlockDevice> BlankImage(const std::string& name) {
    const std::filesystem::path file = temp_.path() / name;
    EXPECT_EQ(diskette::WriteBlankImage(file, fat::DisketteType::k1440K, "", 7, {}).refusal(), "");
    return std::make_unique<block::ImageFileDevice>(file);
  }

  void Run(std::string_view line) {
    if (!interpreter_)
      interpreter_ = std::make_unique<shell::Interpreter>(*dos_, tty_, calendar_, timer_,
                                                          shell::ProgramTable{});
    interpreter_->RunLine(line);
  }

  std::filesystem::path c() const { return temp_.path() / "C"; }

  TempFolder temp_;
  VirtualTimer timer_;
  Calendar calendar_{timer_, DateTime{2026, 12, 24, 10, 0, 0}};
  ScriptTty tty_;
  std::unique_ptr<dos::Dos> dos_;
  SlowDevice* slow_ = nullptr;  // drive A:'s
  std::unique_ptr<shell::Interpreter> interpreter_;
};

}  // namespace platform::testing
