// SPDX-License-Identifier: MIT
// A FAT diskette on the slow test device, whose clock is the medium's own model (a 1.44 MB
// diskette turning five times a second): `copy` of a file off it, of a file that fills it onto
// it, and of that file again with verify on. Each figure is the drive's time under the virtual
// clock in seconds, against the medium's own time for the sectors the copy moves, each once
// (`medium_s`, from the sectors the file system asks for when no track is kept), in the same
// run: `uncached_s` with no track kept (as the drive was before it kept any), `cached_s` with
// the tracks kept that a drive keeps; `verify_off_s` and `verify_on_s` the cached write without
// and with verify.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "platform/block/image_file_device.h"
#include "platform/diskette/image_diskette.h"
#include "platform/dos/fat_drive.h"
#include "platform/dos/host_dos.h"
#include "platform/fat/diskette_kind.h"
#include "platform/fat/fat_volume.h"
#include "platform/shell/interpreter.h"
#include "tests/platform/block/slow_device.h"
#include "tests/platform/shell/script_tty.h"
#include "tests/support/host_files.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

constexpr fat::DisketteType kKind = fat::DisketteType::k1440K;

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "quelm-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    fs::create_directories(path_ / "C");
  }
  ~Folder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

// A blank diskette image, with `file` on it as BIG.BIN when it is not empty.
void Diskette(const fs::path& image, const std::string& file) {
  diskette::WriteBlankImage(image, kKind, "BENCH", 1, {});
  if (file.empty()) return;
  block::ImageFileDevice device(image);
  fat::FatVolume volume(device);
  const fat::Entry entry = volume.Create("BIG.BIN", 0, {}, false);
  volume.Write(entry.ref, 0, {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
  volume.Flush();
}

struct Measured {
  double seconds;         // the drive's time
  double medium_seconds;  // the medium's own time for the sectors moved, each once
};

// Runs `line` on a machine whose A: is the slow device over `image`, keeping `kept` tracks.
Measured Run(const fs::path& folder, const std::string& line, std::size_t kept, bool verify,
             bool reading) {
  VirtualTimer timer;
  Calendar calendar{timer, DateTime{2026, 12, 21, 10, 0, 0}};
  auto device = std::make_unique<testing::SlowDevice>(
      std::make_unique<block::ImageFileDevice>(folder / "a.img"), timer);
  testing::SlowDevice& slow = *device;
  std::map<char, std::unique_ptr<dos::Drive>> drives;
  drives['A'] = dos::MakeFatDrive(std::move(device), "a.img", kept);
  drives['C'] = dos::MakeFolderDrive(folder / "C", false);
  const auto dos = dos::MakeHostDos(std::move(drives), [&] { return calendar.Now(); });
  dos->SetVerify(verify);
  testing::ScriptTty tty;
  shell::Interpreter interpreter(*dos, tty, calendar, timer, {});
  const std::int64_t start = timer.NowMicros();
  interpreter.RunLine(line);
  if (tty.written.find("1 file(s) copied") == std::string::npos)
    throw std::runtime_error(line + ": " + tty.written);
  const std::size_t sectors = reading ? slow.SectorsRead().size() : slow.SectorsWritten().size();
  return {static_cast<double>(timer.NowMicros() - start) / 1e6,
          static_cast<double>(slow.SectorsMicros(sectors)) / 1e6};
}

void Report(benchmark::State& state, const Measured& medium, const Measured& before,
            const Measured& after) {
  state.counters["medium_s"] = medium.medium_seconds;
  state.counters["uncached_s"] = before.seconds;
  state.counters["cached_s"] = after.seconds;
  state.counters["uncached_x"] = before.seconds / medium.medium_seconds;
  state.counters["cached_x"] = after.seconds / medium.medium_seconds;
}

// A file of `range(0)` bytes copied off the slow diskette to C:.
void BM_CopyOffASlowDiskette(benchmark::State& state) {
  const Folder folder;
  Diskette(folder.path() / "a.img", Bytes(static_cast<std::size_t>(state.range(0))));
  const std::string line = "copy a:\\big.bin c:\\";
  Measured before{}, after{};
  for (auto _ : state) {
    before = Run(folder.path(), line, 0, false, true);
    after = Run(folder.path(), line, block::TrackCache::kKeptTracks, false, true);
  }
  Report(state, before, before, after);
}
BENCHMARK(BM_CopyOffASlowDiskette)->Arg(4096)->Arg(148 * 1024)->Iterations(1);

// A file as large as an empty diskette holds copied onto it from C:, without verify (kept
// tracks none and a drive's), and with verify (a drive's tracks kept).
void BM_FillASlowDiskette(benchmark::State& state) {
  const Folder folder;
  const std::uint64_t room = fat::KindOf(kKind).FreeBytesWhenEmpty();
  Measured before{}, after{}, verified{};
  for (auto _ : state) {
    for (auto [kept, verify, into] :
         {std::tuple{std::size_t{0}, false, &before},
          std::tuple{block::TrackCache::kKeptTracks, false, &after},
          std::tuple{block::TrackCache::kKeptTracks, true, &verified}}) {
      Diskette(folder.path() / "a.img", "");
      testing::WriteHostFile(folder.path() / "C" / "BIG.BIN", Bytes(room));
      *into = Run(folder.path(), "copy c:\\big.bin a:", kept, verify, false);
    }
  }
  Report(state, before, before, after);
  state.counters["verify_off_s"] = after.seconds;
  state.counters["verify_on_s"] = verified.seconds;
  state.counters["verify_x"] = verified.seconds / after.seconds;
}
BENCHMARK(BM_FillASlowDiskette)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
