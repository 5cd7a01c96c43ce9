// SPDX-License-Identifier: MIT
// CopyFileKeepDate of a 64 MB file against the host's cp of the same file, opening every file
// of a large folder by its DOS name (upper case, while the host names are lower case), and the
// listing of a large folder of long names by a new run of the machine.
//
// A big folder on a FAT diskette image: `copy` of its 4,000 to 16,000 (empty) files to C:, the
// same files copied from C: into a folder of the diskette, `dir` of the folder, and one file
// opened and closed in a folder of 100 to 16,000: the time of an open should not grow with the
// folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "platform/block/image_file_device.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/format.h"
#include "platform/machine/machine.h"
#include "platform/replay/headless_console.h"
#include "sys/disk_services.h"

namespace {

namespace fs = std::filesystem;
namespace block = platform::block;
namespace fat = platform::fat;

class Bench {
 public:
  // Without `machine_folder`, the machine keeps nothing in its folder between runs (no aliases).
  explicit Bench(bool machine_folder = true) {
    std::string pattern = (fs::temp_directory_path() / "quelm-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    const std::map<std::string, std::string> env{{"QUELM_HOME", root_.string()}};
    settings_ = platform::SettingsFromEnvironment(
        [env](std::string_view name) -> std::optional<std::string> {
          auto it = env.find(std::string(name));
          if (it == env.end()) return std::nullopt;
          return it->second;
        });
    if (!machine_folder) settings_.home.clear();
    machine_ = std::make_unique<platform::Machine>(settings_, console_);
  }
  // A new run of the machine on the same folder.
  void Restart() {
    machine_.reset();
    machine_ = std::make_unique<platform::Machine>(settings_, console_);
  }
  ~Bench() {
    machine_.reset();
    fs::remove_all(root_);
  }
  fs::path c() const { return root_ / "C"; }
  fs::path home() const { return root_; }
  platform::Machine& machine() { return *machine_; }

 private:
  fs::path root_;
  platform::MachineSettings settings_;
  platform::HeadlessConsole console_;
  std::unique_ptr<platform::Machine> machine_;
};

void WriteFile(const fs::path& file, std::size_t size) {
  std::ofstream out(file, std::ios::binary);
  std::string block(1 << 20, 'q');
  for (std::size_t done = 0; done < size; done += block.size())
    out.write(block.data(), block.size());
}

constexpr std::size_t kCopyBytes = 64u << 20;

void BM_CopyFileKeepDate(benchmark::State& state) {
  Bench bench;
  WriteFile(bench.c() / "big.lzh", kCopyBytes);
  sys::DiskServices services(bench.machine());
  for (auto _ : state) {
    int result = 1;
    services.CopyFileKeepDate("c:\\big.lzh", "c:\\copy.lzh", result);
    if (result != 0) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCopyBytes));
}
BENCHMARK(BM_CopyFileKeepDate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostCp(benchmark::State& state) {
  Bench bench;
  WriteFile(bench.c() / "big.lzh", kCopyBytes);
  const std::string command = "cp --preserve=timestamps '" + (bench.c() / "big.lzh").string() +
                              "' '" + (bench.c() / "copy.lzh").string() + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCopyBytes));
}
BENCHMARK(BM_HostCp)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opens and closes every file of a folder of `range(0)` files, by DOS names in upper case.
void BM_OpenEveryFile(benchmark::State& state) {
  Bench bench;
  const int count = static_cast<int>(state.range(0));
  fs::create_directories(bench.c() / "many");
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    std::ofstream(bench.c() / "many" / name) << i;
    names.push_back("C:\\MANY\\F" + std::to_string(i) + ".TXT");
  }
  platform::dos::Dos& dos = bench.machine().dos();
  for (auto _ : state) {
    for (const std::string& name : names) dos.Close(dos.Open(name, platform::dos::Access::kRead));
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OpenEveryFile)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A machine whose A: is a 1.44 MB image holding `count` empty files in A:\MANY (none with 0),
// and whose C: is a host folder.
class FatBench {
 public:
  explicit FatBench(int count) {
    std::string pattern = (fs::temp_directory_path() / "quelm-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directories(root_ / "C");
    const fat::DisketteKind& kind = fat::KindOf(fat::DisketteType::k1440K);
    block::CreateImageFile(image(), kind.TotalSectors());
    {
      block::ImageFileDevice device(image());
      fat::Format(device, {&kind, "BENCH", 1, {}});
      fat::FatVolume volume(device);
      if (count > 0) volume.MakeFolder("MANY", {});
      for (int i = 0; i < count; ++i) volume.Create("MANY\\" + Name(i), 0, {}, true);
      volume.Flush();
    }
    fs::copy_file(image(), root_ / "pristine.img");
    platform::MachineSettings settings;
    settings.home = root_;
    settings.drives['C'] = {platform::DriveSetting::Kind::kFolder, root_ / "C"};
    settings.drives['A'] = {platform::DriveSetting::Kind::kImage, image()};
    settings.clock = platform::DateTime{2026, 12, 21, 10, 0, 0};
    machine_ = std::make_unique<platform::Machine>(settings, console_);
  }
  ~FatBench() {
    machine_.reset();
    fs::remove_all(root_);
  }
  static std::string Name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.TXT", i);
    return name;
  }
  fs::path c() const { return root_ / "C"; }
  fs::path image() const { return root_ / "a.img"; }
  // The image as it was made, written over what the runs did to it.
  void Restore() {
    fs::copy_file(root_ / "pristine.img", image(), fs::copy_options::overwrite_existing);
  }
  platform::Machine& machine() { return *machine_; }

 private:
  fs::path root_;
  platform::HeadlessConsole console_;
  std::unique_ptr<platform::Machine> machine_;
};

void BM_CopyAFatFolderToC(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  FatBench bench(count);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(bench.c() / "out");
    fs::create_directories(bench.c() / "out");
    state.ResumeTiming();
    if (bench.machine().RunInterpreterLine("copy a:\\many\\*.* c:\\out") != 0)
      state.SkipWithError("copy failed");
  }
  if (std::distance(fs::directory_iterator(bench.c() / "out"), {}) != count)
    state.SkipWithError("not every file was copied");
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_DirOfAFatFolder(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  FatBench bench(count);
  for (auto _ : state) {
    if (bench.machine().RunInterpreterLine("dir a:\\many") != 0) state.SkipWithError("dir failed");
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_CopyIntoAFatFolder(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  FatBench bench(0);
  fs::create_directories(bench.c() / "many");
  for (int i = 0; i < count; ++i) std::ofstream(bench.c() / "many" / FatBench::Name(i));
  for (auto _ : state) {
    state.PauseTiming();
    bench.Restore();
    bench.machine().RunInterpreterLine("md a:\\out");
    state.ResumeTiming();
    if (bench.machine().RunInterpreterLine("copy c:\\many\\*.* a:\\out") != 0)
      state.SkipWithError("copy failed");
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// One copy of each folder size: the slowest take minutes where every open lists the folder.
void OnceForEachFolderSize(benchmark::internal::Benchmark* bench) {
  bench->Arg(4000)->Arg(8000)->Arg(16000);
  bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}
BENCHMARK(BM_CopyAFatFolderToC)->Apply(OnceForEachFolderSize);
BENCHMARK(BM_CopyIntoAFatFolder)->Apply(OnceForEachFolderSize);
BENCHMARK(BM_DirOfAFatFolder)->Apply(OnceForEachFolderSize);

void BM_OpenAFileInAFatFolderOf(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  FatBench bench(count);
  platform::dos::Dos& dos = bench.machine().dos();
  std::mt19937 pick(1);
  for (auto _ : state) {
    const std::string path = "A:\\MANY\\" + FatBench::Name(static_cast<int>(pick() % count));
    dos.Close(dos.Open(path, platform::dos::Access::kRead));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenAFileInAFatFolderOf)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(16000)
    ->Unit(benchmark::kMicrosecond);

// Lists a folder of `range(0)` long names, each shown by an alias, as a new run does: a new
// machine, whose index names the folder afresh. `range(1)`: 1, the runs before it were there
// (an earlier listing gave the aliases and kept them); 0, each run is the folder's first; 2, the
// machine keeps no aliases at all.
void BM_ListLongNames(benchmark::State& state) {
  Bench bench(state.range(1) != 2);
  const int count = static_cast<int>(state.range(0));
  const bool earlier_runs = state.range(1) != 0;
  fs::create_directories(bench.c() / "many");
  for (int i = 0; i < count; ++i)
    std::ofstream(bench.c() / "many" / ("Long file name " + std::to_string(i) + ".txt")) << i;
  bench.machine().dos().Find("C:\\MANY\\*.*", 0);
  for (auto _ : state) {
    state.PauseTiming();
    if (!earlier_runs) fs::remove_all(bench.home() / "aliases");
    bench.Restart();
    state.ResumeTiming();
    const auto found = bench.machine().dos().Find("C:\\MANY\\*.*", 0);
    if (found.size() != static_cast<std::size_t>(count)) state.SkipWithError("files missing");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ListLongNames)
    ->ArgNames({"Files", "Kept"})
    ->Args({10000, 2})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 2})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
