// SPDX-License-Identifier: MIT
// CopyFileKeepDate of a 64 MB file against the host's cp of the same file, and opening every
// file of a large folder by its DOS name (upper case, while the host names are lower case).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/machine/machine.h"
#include "platform/replay/headless_console.h"
#include "sys/disk_services.h"

namespace {

namespace fs = std::filesystem;

class Bench {
 public:
  Bench() {
    std::string pattern = (fs::temp_directory_path() / "quelm-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    const std::map<std::string, std::string> env{{"QUELM_HOME", root_.string()}};
    settings_ = platform::SettingsFromEnvironment(
        [env](std::string_view name) -> std::optional<std::string> {
          auto it = env.find(std::string(name));
          if (it == env.end()) return std::nullopt;
          return it->second;
        });
    machine_ = std::make_unique<platform::Machine>(settings_, console_);
  }
  ~Bench() {
    machine_.reset();
    fs::remove_all(root_);
  }
  fs::path c() const { return root_ / "C"; }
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

}  // namespace

BENCHMARK_MAIN();
