// SPDX-License-Identifier: MIT
// Reading an archive's listing as the restore reads it, beside the host reading the same file:
//
//   Listing/Lines:N       the program's text file statements on drive C: of a machine: a look
//                         for blank lines at the end, then the line, until only those are left
//   HostGetline/Lines:N   std::getline on the host file (the peer)
//
// The listing is lha l's: one line of about 80 characters a file. The fitted complexity says
// how the time grows with the lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/machine/machine.h"
#include "platform/replay/headless_console.h"
#include "sys/text_files.h"

namespace {

namespace fs = std::filesystem;

// A machine folder whose C: holds DIR.LST of `lines` file lines and the blank line after them.
class Listing {
 public:
  explicit Listing(int lines)
      : home_(fs::temp_directory_path() /
              ("quelm-listing-bench-" + std::to_string(getpid()) + "-" + std::to_string(lines))) {
    fs::remove_all(home_);
    fs::create_directories(home_ / "C");
    std::ofstream out(file(), std::ios::binary);
    for (int k = 0; k < lines; ++k) {
      char line[128];
      std::snprintf(line, sizeof line,
                    "+ F%07d.TXT         %3d        %3d  %3d.0%% 12-21-26 09:30:00  "
                    "TREE\\D%03d\\F%07d.TXT\r\n",
                    k, 60 + k % 40, 50 + k % 30, 80 + k % 20, k / 1000, k);
      out << line;
    }
    out << "\r\n";
  }
  ~Listing() { fs::remove_all(home_); }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  fs::path file() const { return home_ / "C" / "DIR.LST"; }
  platform::MachineSettings Settings() const {
    platform::MachineSettings settings;
    settings.home = home_;
    settings.drives['C'] = {platform::DriveSetting::Kind::kFolder, home_ / "C"};
    return settings;
  }

 private:
  fs::path home_;
};

Listing& ListingOf(int lines) {
  static std::map<int, std::unique_ptr<Listing>> made;
  auto& listing = made[lines];
  if (!listing) listing = std::make_unique<Listing>(lines);
  return *listing;
}

void BM_Listing(benchmark::State& state) {
  Listing& listing = ListingOf(static_cast<int>(state.range(0)));
  platform::HeadlessConsole console;
  platform::Machine machine(listing.Settings(), console);
  sys::TextFiles files(machine.dos());
  std::size_t read = 0;
  for (auto _ : state) {
    const auto file = files.Open("c:\\dir.lst", sys::TextFiles::Mode::kInput);
    while (!files.OnlyBlankLinesLeft(file)) read += files.ReadLine(file).size();
    files.Close(file);
  }
  benchmark::DoNotOptimize(read);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Listing)
    ->Name("Listing")
    ->ArgName("Lines")
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_HostGetline(benchmark::State& state) {
  Listing& listing = ListingOf(static_cast<int>(state.range(0)));
  std::size_t read = 0;
  for (auto _ : state) {
    std::ifstream in(listing.file(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) read += line.size();
  }
  benchmark::DoNotOptimize(read);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HostGetline)
    ->Name("HostGetline")
    ->ArgName("Lines")
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
