// SPDX-License-Identifier: MIT
// A full 1.44 MB diskette written and read back through the machine's copy: a file of the
// diskette's free bytes copied from C: onto the box's image diskette, then from there back to
// C:, with the image diskette and, beside it, a diskette of the old kind (a folder).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/machine/machine.h"
#include "platform/replay/headless_console.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

constexpr std::size_t kFreeBytes = 1457664;  // a fresh 1.44 MB diskette's

void CopyAFullDiskette(benchmark::State& state, diskette::BoxStore store) {
  const fs::path root =
      fs::temp_directory_path() / ("quelm-bench-diskette-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "C");
  {
    std::ofstream out(root / "C" / "full.bin", std::ios::binary);
    for (std::size_t i = 0; i < kFreeBytes; ++i) out.put(static_cast<char>(i * 31 % 253));
  }
  MachineSettings settings;
  settings.home = root;
  settings.drives['C'] = {DriveSetting::Kind::kFolder, root / "C"};
  settings.drives['A'] = {DriveSetting::Kind::kBox, root / "A", store};
  settings.clock = DateTime{2026, 12, 21, 10, 0, 0};
  {
    diskette::DisketteBox box(root / "A", store);
    box.CreateDefaults();
    box.Insert("MONDAY");
  }
  HeadlessConsole console;
  Machine machine(settings, console);
  for (auto _ : state) {
    if (machine.RunInterpreterLine("copy c:\\full.bin a:\\full.bin") != 0 ||
        machine.RunInterpreterLine("copy a:\\full.bin c:\\back.bin") != 0)
      state.SkipWithError("a copy failed");
    state.PauseTiming();
    if (fs::file_size(root / "C" / "back.bin") != kFreeBytes) state.SkipWithError("short copy");
    machine.RunInterpreterLine("del a:\\full.bin");
    fs::remove(root / "C" / "back.bin");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kFreeBytes));
  fs::remove_all(root);
}

void BM_CopyAFullImageDisketteAndBack(benchmark::State& state) {
  CopyAFullDiskette(state, diskette::BoxStore::kImages);
}
BENCHMARK(BM_CopyAFullImageDisketteAndBack)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CopyAFullFolderDisketteAndBack(benchmark::State& state) {
  CopyAFullDiskette(state, diskette::BoxStore::kFolders);
}
BENCHMARK(BM_CopyAFullFolderDisketteAndBack)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
