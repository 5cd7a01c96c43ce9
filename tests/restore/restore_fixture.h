// SPDX-License-Identifier: MIT
// The whole program through the replay tool on a machine in a temporary folder, with C: and D:
// as host folders and diskettes made beforehand with the machine's own tools.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/diskette/diskette_box.h"
#include "platform/replay/headless_console.h"
#include "tests/e2e/replay_harness.h"
#include "tests/platform/diskette/diskette_files.h"
#include "tests/support/host_files.h"

namespace restoretest {

namespace fs = std::filesystem;

// Main menu to the restore's diskette prompt, answered.
inline constexpr const char* kToRestore = "Down Enter Enter ";

class RestoreTest : public e2e::ReplayTest {
 protected:
  RestoreTest() {
    fs::create_directories(home / "D");
    environment["QUELM_DRIVE_D"] = (home / "D").string();
  }
  ~RestoreTest() override { tools_.reset(); }

  // The machine with its interpreter, between runs of the program. Each time a tool waits for
  // a key, the next step runs (a diskette swap, say) and gives the key.
  using Step = std::function<std::string()>;
  void Dos(const std::string& line, std::vector<Step> steps = {}) {
    Tools().steps.assign(steps.begin(), steps.end());
    Tools().machine.RunInterpreterLine(line);
    EXPECT_TRUE(Tools().steps.empty()) << line << ": steps left over";
  }
  Step Insert(const std::string& label, std::string key = " ") {
    return [this, label, key] {
      Box().Insert(label);
      return key;
    };
  }
  platform::diskette::DisketteBox& Box() { return *Tools().machine.Box('A'); }
  void NewDiskette(const std::string& label, platform::diskette::DisketteType type) {
    Box().Create(label, type);
  }
  platform::testing::DisketteFiles Diskette(const std::string& label) { return {Box(), label}; }
  // Flips the bits of one byte of a host file, or of a file of a diskette in the box.
  static void Damage(const fs::path& path, std::streamoff at) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(at);
    const char byte = static_cast<char>(file.get() ^ 0xff);
    file.seekp(at);
    file.put(byte);
  }
  void Damage(const std::string& label, const std::string& name, std::size_t at) {
    auto files = Diskette(label);
    std::string bytes = files.Read(name);
    bytes.at(at) = static_cast<char>(bytes.at(at) ^ 0xff);
    files.Write(name, bytes, files.Time(name));
  }

  // A backup diskette as the backup leaves it: the control file and the archive NAME of
  // `spec`, whole on diskette `label`.
  void WholeArchiveOn(const std::string& label, const std::string& name, const std::string& spec) {
    Box().Insert(label);
    Dos("c:");
    Dos("cd\\");
    Dos("lha a /x " + name + " " + spec);
    Dos("copy c:\\quelmarc.dat a: > nul");
    Dos("copy " + name + ".LZH a: > nul");
    Dos("del " + name + ".LZH");
  }
  // The same, cut by slice over the diskettes `labels`, the first one first.
  void SlicedArchiveOn(const std::vector<std::string>& labels, const std::string& name,
                       const std::string& spec) {
    Box().Insert(labels.front());
    Dos("c:");
    Dos("cd\\");
    Dos("lha a /x " + name + " " + spec);
    Dos("copy c:\\quelmarc.dat a: > nul");
    std::vector<Step> swaps;
    for (std::size_t i = 1; i < labels.size(); ++i) swaps.push_back(Insert(labels[i]));
    Dos("slice " + name + ".LZH a:", swaps);
    Dos("del " + name + ".LZH");
  }

  // Host files of the machine's drives.
  fs::path C(const std::string& relative = "") const { return home / "C" / relative; }
  fs::path D(const std::string& relative = "") const { return home / "D" / relative; }
  static void Write(const fs::path& path, const std::string& bytes,
                    std::int64_t unix_time = 1766300000) {
    platform::testing::WriteHostFile(path, bytes, unix_time);
  }
  // Bytes that do not compress.
  static std::string Noise(std::size_t size) {
    std::string bytes(size, '\0');
    unsigned state = 7;
    for (char& c : bytes) c = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
    return bytes;
  }
  static std::int64_t UnixTime(const fs::path& path) {
    return platform::testing::HostFileTime(path);
  }
  // True when a file or folder of that name, in any case, is in `folder`.
  static bool Holds(const fs::path& folder, const std::string& name) {
    if (!fs::exists(folder)) return false;
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::string a = entry.path().filename().string(), b = name;
      for (char& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (char& c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (a == b) return true;
    }
    return false;
  }

  // Runs the program; the tools' machine is put away first, as the program has its own.
  int Replay(const std::string& script) {
    tools_.reset();
    return Run(script);
  }
  // The command lines the program ran, in order.
  std::vector<std::string> Commands() const {
    std::vector<std::string> lines;
    for (const auto& e : Events())
      if (e.rfind("cmd ", 0) == 0) lines.push_back(e.substr(4));
    return lines;
  }
  // The command lines from the first one equal to `first` on.
  std::vector<std::string> CommandsFrom(const std::string& first) const {
    std::vector<std::string> all = Commands(), from;
    bool on = false;
    for (const auto& line : all) {
      on = on || line == first;
      if (on) from.push_back(line);
    }
    return from;
  }
  // Row `row` of a snapshot as UTF-8.
  std::string RowText(const std::string& snap, int row) const {
    return Lines(Slurp(out() / (snap + ".txt"))).at(row - 1);
  }
  bool Shows(const std::string& snap, const std::string& words) const {
    return Slurp(out() / (snap + ".txt")).find(words) != std::string::npos;
  }

 private:
  struct ToolMachine {
    explicit ToolMachine(const platform::MachineSettings& settings) : machine(settings, console) {
      console.SetKeySource([this]() -> std::optional<std::string> {
        if (steps.empty()) return std::nullopt;
        Step step = steps.front();
        steps.pop_front();
        return step();
      });
    }
    platform::HeadlessConsole console;
    platform::Machine machine;
    std::deque<Step> steps;
  };
  ToolMachine& Tools() {
    if (!tools_) tools_ = std::make_unique<ToolMachine>(Settings());
    return *tools_;
  }
  std::unique_ptr<ToolMachine> tools_;
};

}  // namespace restoretest
