// SPDX-License-Identifier: MIT
// A whole backup run through the replay tool's code on a machine in a temporary folder: the
// trees on C:, the files of A:'s diskettes, and the archives they hold read back by other LZH
// tools.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/diskette/diskette_box.h"
#include "platform/fat/diskette_kind.h"
#include "tests/e2e/replay_harness.h"
#include "tests/platform/diskette/diskette_files.h"

namespace backuptest {

namespace fs = std::filesystem;

// Menu keys from the start: Backup Files, then "Backup all archives".
inline const std::string kBackupAll = "Enter Enter ";
// The day's diskette put in at the first question, no format, the data warning accepted.
inline const std::string kMondayKept = "{insert A MONDAY} n Enter ";

class BackupReplay : public e2e::ReplayTest {
 protected:
  // A file on C: (a DOS-style relative path such as "data/a.txt") with `bytes` and a fixed time.
  void WriteOnC(const std::string& path, const std::string& bytes) const {
    const fs::path file = home / "C" / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    fs::last_write_time(file, kSourceTime);
  }
  void WriteOnDiskette(const std::string& label, const std::string& name,
                       const std::string& bytes) const {
    Diskette(label).Write(name, bytes);
  }
  // `size` bytes that do not compress.
  static std::string Noise(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
      seed = seed * 1103515245u + 12345u;
      c = static_cast<char>(seed >> 16);
    }
    return bytes;
  }

  // The box of a drive; the first call creates the box's seven day diskettes.
  platform::diskette::DisketteBox Box(char drive = 'A') const {
    Settings();
    return platform::diskette::DisketteBox(home / std::string(1, drive),
                                           platform::testing::TestStore());
  }
  platform::testing::DisketteFiles Diskette(const std::string& label, char drive = 'A') const {
    return {Box(drive), label};
  }
  // Names in a diskette's root, sorted.
  std::vector<std::string> Files(const std::string& label, char drive = 'A') const {
    return Diskette(label, drive).List();
  }
  std::string DisketteType(const std::string& label) const {
    for (const auto& info : Box().List()) {
      if (info.label == label && info.type)
        return std::string(platform::fat::KindOf(*info.type).name);
    }
    return "<no type>";
  }
  // Takes a diskette out of the box for good.
  void ThrowAway(const std::string& label) const {
    for (const auto& info : Box().List()) {
      if (info.label == label) fs::remove_all(Box().folder() / info.folder);
    }
  }

  // Extracts an archive of drive A:'s diskette `label` with a host tool ("lhasa x" or
  // "7z x -y") into a fresh folder and returns every file there: its path, bytes and time.
  struct Extracted {
    std::string bytes;
    fs::file_time_type time;
  };
  std::map<std::string, Extracted> ReadBack(const std::string& tool, const std::string& label,
                                            const std::string& name) {
    const fs::path into = home / ("readback-" + std::to_string(++readbacks_));
    const fs::path archive = Diskette(label).CopyOut(name, into.string() + "-archive");
    fs::create_directories(into);
    const std::string command =
        "cd '" + into.string() + "' && " + tool + " '" + archive.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, Extracted> files;
    for (const auto& entry : fs::recursive_directory_iterator(into)) {
      if (!entry.is_regular_file()) continue;
      std::string name = fs::relative(entry.path(), into).generic_string();
      std::transform(name.begin(), name.end(), name.begin(), ::tolower);
      files[name] = {Slurp(entry.path()), fs::last_write_time(entry.path())};
    }
    return files;
  }

  // The events from the first `from` on, as far as `to` (not included).
  std::vector<std::string> EventsBetween(const std::string& from, const std::string& to) const {
    const auto events = Events();
    auto first = std::find(events.begin(), events.end(), from);
    if (first == events.end()) return {"<no " + from + ">"};
    auto last = std::find(first + 1, events.end(), to);
    return {first, last};
  }
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const std::string& event : Events()) {
      if (event.rfind("cmd ", 0) == 0) commands.push_back(event.substr(4));
    }
    return commands;
  }
  // The archiver's command lines.
  std::vector<std::string> Archivers() const {
    std::vector<std::string> lines;
    for (const std::string& command : Commands()) {
      if (command.rfind("lha ", 0) == 0) lines.push_back(command);
    }
    return lines;
  }
  bool Shows(const std::string& snapshot, const std::string& words) const {
    for (const std::u32string& row : Screen(snapshot + ".txt")) {
      if (row.find(Decode(words)) != std::u32string::npos) return true;
    }
    return false;
  }

  const fs::file_time_type kSourceTime =
      fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);

 private:
  int readbacks_ = 0;
};

}  // namespace backuptest
