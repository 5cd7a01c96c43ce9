// SPDX-License-Identifier: MIT
// The one harness of the end-to-end tests: runs the whole program through the replay tool's
// code on a machine in a temporary folder, and reads back its snapshots and event log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay/key_script.h"
#include "app/replay/replay_run.h"
#include "platform/machine/machine.h"
#include "tests/program/temp_home.h"

namespace e2e {

class ReplayTest : public ::testing::Test, protected programtest::TempHome {
 protected:
  // One snapshot: the visible page's glyphs and attribute bytes.
  struct Snapshot {
    std::vector<std::u32string> rows;
    std::vector<std::string> attributes;

    // `length` glyphs from (row, column), 1-based.
    std::u32string Text(int row, int column, int length) const {
      if (row < 1 || row > static_cast<int>(rows.size())) return U"<no row>";
      return rows[row - 1].substr(column - 1, length);
    }
    std::u32string Row(int row) const { return Text(row, 1, 80); }
    bool Shows(const std::string& words) const {
      return std::any_of(rows.begin(), rows.end(), [&](const std::u32string& row) {
        return row.find(Decode(words)) != std::u32string::npos;
      });
    }
    // The attribute byte of a cell as two hex digits ("70").
    std::string Attribute(int row, int column) const {
      return attributes.at(row - 1).substr((column - 1) * 2, 2);
    }
  };

  // What one run left: its status, its events, its snapshots.
  struct Replayed {
    int status = -1;
    std::vector<std::string> events;
    std::filesystem::path out;
    std::string errors;  // what the tool wrote on its error stream

    Snapshot Snap(const std::string& name) const {
      Snapshot snapshot;
      for (const auto& line : Lines(Slurp(out / (name + ".txt"))))
        snapshot.rows.push_back(Decode(line));
      snapshot.attributes = Lines(Slurp(out / (name + ".attr")));
      return snapshot;
    }
    int Count(const std::string& event) const {
      return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    // Position of the first event equal to `event` at or after `from`, or -1.
    int Find(const std::string& event, int from = 0) const {
      for (int i = from; i < static_cast<int>(events.size()); ++i) {
        if (events[i] == event) return i;
      }
      return -1;
    }
    // The events between the snapshots (or events) `first` and `second`.
    std::vector<std::string> Between(const std::string& first, const std::string& second) const {
      const int a = Find(first);
      const int b = Find(second, a + 1);
      if (a < 0 || b < 0) return {"<missing " + first + " or " + second + ">"};
      return {events.begin() + a + 1, events.begin() + b};
    }
  };

  // Runs the script; the program's exit status (or the tool's own, 3 or 64).
  int Run(const std::string& script) {
    errors.str("");
    return app::replay::RunReplay(Settings(), app::replay::ParseKeyScript(script), out(), errors);
  }
  // Runs the script and keeps what the run left.
  Replayed Replay(const std::string& script) {
    Replayed run;
    run.status = Run(script);
    run.out = out();
    run.errors = errors.str();
    run.events = Events();
    return run;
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

  // UTF-8 as UTF-32; a sequence cut short at the end gives what it holds.
  static std::u32string Decode(const std::string& utf8) {
    std::u32string text;
    for (std::size_t i = 0; i < utf8.size();) {
      const auto lead = static_cast<unsigned char>(utf8[i]);
      const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
      char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
      for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      text.push_back(code);
      i += extra + 1;
    }
    return text;
  }

  std::ostringstream errors;
};

}  // namespace e2e
