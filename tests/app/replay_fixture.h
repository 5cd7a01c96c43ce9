// Runs the whole program through the replay tool's code on a machine in a temporary folder,
// and reads back its snapshots and event log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay/key_script.h"
#include "app/replay/replay_run.h"
#include "platform/machine/machine.h"
#include "../program/temp_home.h"

namespace apptest {

class ReplayTest : public ::testing::Test, protected programtest::TempHome {
 protected:
  int Run(const std::string& script) {
    errors.str("");
    return app::replay::RunReplay(Settings(), app::replay::ParseKeyScript(script), out(), errors);
  }

  std::filesystem::path out() const { return home / "out"; }

  static std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The 25 rows of a snapshot file ("start.txt", "help.p2.attr", ...) as UTF-32 text.
  std::vector<std::u32string> Screen(const std::string& file) const {
    std::vector<std::u32string> rows;
    for (const std::string& line : Lines(Slurp(out() / file))) rows.push_back(Decode(line));
    return rows;
  }
  // Text of `count` cells from (row, column) of a snapshot.
  std::u32string Cells(const std::string& file, int row, int column, int count) const {
    return Screen(file).at(row - 1).substr(column - 1, count);
  }
  // The attribute byte of a cell from a .attr snapshot.
  int Attr(const std::string& file, int row, int column) const {
    return std::stoi(Lines(Slurp(out() / file)).at(row - 1).substr((column - 1) * 2, 2), nullptr,
                     16);
  }
  std::vector<std::string> Events() const { return Lines(Slurp(out() / "events.log")); }
  int Count(const std::string& event) const {
    int n = 0;
    for (const auto& e : Events()) n += e == event;
    return n;
  }
  void WriteControlFile(const std::string& bytes) const {
    std::ofstream(home / "C" / "quelmarc.dat", std::ios::binary) << bytes;
  }

  static std::u32string Decode(const std::string& utf8) {
    std::u32string text;
    for (std::size_t i = 0; i < utf8.size();) {
      const unsigned char c = utf8[i];
      const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
      char32_t code = extra == 0 ? c : c & (0x3F >> extra);
      for (int k = 1; k <= extra; ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
      text.push_back(code);
      i += extra + 1;
    }
    return text;
  }

  std::ostringstream errors;
};

}  // namespace apptest
