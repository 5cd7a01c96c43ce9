// SPDX-License-Identifier: MIT
// An interpreter on a small machine for tests: C: and D: folders, a box drive A: with
// MONDAY inserted (a hook may swap it at any look at the drive), B: a removable medium's folder
// (not ready until it is made), a fixed clock, a scripted console, and programs that only note
// their call.
#pragma once

#include <gtest/gtest.h>

#include "platform/diskette/diskette_box.h"
#include "platform/dos/host_dos.h"
#include "platform/shell/interpreter.h"
#include "tests/platform/diskette/diskette_files.h"
#include "tests/platform/dos/hooked_drive.h"
#include "tests/platform/shell/script_tty.h"
#include "tests/support/host_files.h"

namespace platform::testing {

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() : box_(temp_.path() / "A", TestStore()) {
    std::filesystem::create_directories(c());
    std::filesystem::create_directories(d());
    box_.CreateDefaults();
    box_.Insert("MONDAY");
    std::map<char, std::unique_ptr<dos::Drive>> drives;
    drives['A'] = std::make_unique<HookedDrive>(diskette::MakeBoxDrive(box_), on_mount_a_);
    drives['B'] = dos::MakeFolderDrive(b(), true);
    drives['C'] = dos::MakeFolderDrive(c(), false);
    drives['D'] = dos::MakeFolderDrive(d(), false);
    dos_ = dos::MakeHostDos(std::move(drives), [this] { return calendar_.Now(); });
  }

  // The interpreter, with `extra` programs besides the noting "lha", "slice" and "splice".
  shell::Interpreter& Shell(shell::ProgramTable extra = {}) {
    for (const char* name : {"lha", "slice", "splice"})
      extra.emplace(name, [this](shell::ProgramContext& context) {
        calls_.push_back(std::string(context.name) + "|" + std::string(context.tail));
        return 0;
      });
    interpreter_ =
        std::make_unique<shell::Interpreter>(*dos_, tty_, calendar_, timer_, std::move(extra));
    return *interpreter_;
  }
  void Run(std::string_view line) {
    if (!interpreter_) Shell();
    interpreter_->RunLine(line);
  }

  std::filesystem::path b() const { return temp_.path() / "medium"; }
  std::filesystem::path c() const { return temp_.path() / "C"; }
  std::filesystem::path d() const { return temp_.path() / "D"; }
  // The files of the diskette in drive A:, and of any diskette in the box.
  DisketteFiles a() const { return Diskette(*box_.Inserted()); }
  DisketteFiles Diskette(std::string_view label) const { return {box_, label}; }

  TempFolder temp_;
  diskette::DisketteBox box_;
  std::function<void()> on_mount_a_;  // runs before every look at drive A:'s diskette
  VirtualTimer timer_;
  Calendar calendar_{timer_, DateTime{2026, 12, 21, 14, 5, 0}};  // a Monday
  ScriptTty tty_;
  std::unique_ptr<dos::Dos> dos_;
  std::unique_ptr<shell::Interpreter> interpreter_;
  std::vector<std::string> calls_;
};

}  // namespace platform::testing
