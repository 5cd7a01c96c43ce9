// SPDX-License-Identifier: MIT
// A full 1.44 MB diskette image written and read back through the FAT12 volume: a fresh
// format, one file filling the disk written in pieces of 512 bytes, 4 KB or 32 KB (each piece
// one call, which leaves the disk consistent), flushed to the medium, then read back in pieces
// of the same size.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "platform/block/image_file_device.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/format.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

void BM_FillAndReadBackA144Diskette(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "quelm-bench-XXXXXX").string();
  const fs::path folder = mkdtemp(pattern.data());
  const fs::path image = folder / "disk.img";
  const fat::DisketteKind& kind = fat::KindOf(fat::DisketteType::k1440K);
  block::CreateImageFile(image, kind.TotalSectors());
  block::ImageFileDevice device(image);
  const std::size_t piece_bytes = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> piece(piece_bytes);
  for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> back(piece_bytes);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    fat::Format(device, {&kind, "BENCH", 1, {}});
    fat::FatVolume volume(device);
    const fat::Entry file = volume.Create("FULL.DAT", 0, {}, false);
    std::uint64_t at = 0;
    for (;;) {
      const std::size_t written = volume.Write(file.ref, at, piece);
      at += written;
      if (written < piece.size()) break;
    }
    volume.Flush();
    for (std::uint64_t read = 0; read < at;) read += volume.Read(file.ref, read, back);
    benchmark::DoNotOptimize(back.data());
    bytes += at;
  }
  state.counters["file_bytes"] = static_cast<double>(bytes / state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * 2));
  fs::remove_all(folder);
}
BENCHMARK(BM_FillAndReadBackA144Diskette)
    ->Arg(512)
    ->Arg(4096)
    ->Arg(32768)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
