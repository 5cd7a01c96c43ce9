// SPDX-License-Identifier: MIT
// The machine of a fuzz target: the DOS of host-folder drives in a fresh host folder, removed
// when the target ends, a virtual clock on a fixed day, and a console that shows nothing and
// answers every question alike; an outside program runs on it with no standard input or output.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/calendar.h"
#include "platform/core/timer.h"
#include "platform/core/tty.h"
#include "platform/dos/host_dos.h"
#include "platform/shell/program.h"
#include "platform/shell/streams.h"
#include "tests/support/host_files.h"

namespace platform::testing {

// Shows nothing; answers each key asked for with `answer`, or, once `answers` keys have been
// given (when it is not negative), with `then`.
class FuzzConsole final : public Tty {
 public:
  explicit FuzzConsole(std::string answer, int answers = -1, std::string then = "")
      : answer_(std::move(answer)), then_(std::move(then)), answers_(answers) {}
  void Write(std::string_view) override {}
  void WriteGlyphs(std::string_view) override {}
  std::string ReadKey() override {
    if (answers_ == 0) return then_;
    if (answers_ > 0) --answers_;
    return answer_;
  }
  std::string ReadLine(std::size_t) override { return ""; }

 private:
  std::string answer_, then_;
  int answers_;
};

class FuzzMachine {
 public:
  struct Drive {
    char letter;
    bool removable;
  };

  // Each drive is the host folder of its letter; `name` marks the host folder in /tmp.
  FuzzMachine(std::string_view name, std::initializer_list<Drive> drives) : folder_(name) {
    std::map<char, std::unique_ptr<dos::Drive>> made;
    for (const Drive& drive : drives) {
      std::filesystem::create_directories(Folder(drive.letter));
      made[drive.letter] = dos::MakeFolderDrive(Folder(drive.letter), drive.removable);
    }
    dos_ = dos::MakeHostDos(std::move(made), [this] { return calendar_.Now(); });
  }
  FuzzMachine(const FuzzMachine&) = delete;
  FuzzMachine& operator=(const FuzzMachine&) = delete;

  // The host folder of drive `letter`.
  std::filesystem::path Folder(char letter) const {
    return folder_.path() / std::string(1, letter);
  }
  dos::Dos& dos() { return *dos_; }

  // Runs the program as the command line `name tail` would; its exit code.
  int Run(int (*program)(shell::ProgramContext&), std::string_view name, std::string_view tail,
          Tty& console) {
    shell::NulInput in;
    shell::NulOutput out;
    shell::ProgramContext context{*dos_, console, in, out, calendar_, timer_, name, tail};
    return program(context);
  }

 private:
  TempFolder folder_;  // removed after the DOS has closed what it held open
  VirtualTimer timer_;
  Calendar calendar_{timer_, DateTime{2026, 12, 21, 10, 0, 0}};
  std::unique_ptr<dos::Dos> dos_;
};

}  // namespace platform::testing
