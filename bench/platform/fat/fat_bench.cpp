// SPDX-License-Identifier: MIT
// A full 1.44 MB diskette image written and read back through the FAT12 volume: a fresh
// format, one file filling the disk written in pieces of 512 bytes, 4 KB or 32 KB (each piece
// one call, which leaves the disk consistent), flushed to the medium, then read back in pieces
// of the same size.
//
// A name found in a folder of 100 to 40,000 files (Stat of a file of the folder by its path, as
// each open does), and every file of such a folder made in it: the time of one look should
// not grow with the folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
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

// A fresh 1.44 MB image in a folder of its own, removed with it.
class Image {
 public:
  Image() {
    std::string pattern = (fs::temp_directory_path() / "quelm-bench-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    const fat::DisketteKind& kind = fat::KindOf(fat::DisketteType::k1440K);
    block::CreateImageFile(folder_ / "disk.img", kind.TotalSectors());
    device_ = std::make_unique<block::ImageFileDevice>(folder_ / "disk.img");
    fat::Format(*device_, {&kind, "BENCH", 1, {}});
  }
  ~Image() {
    device_.reset();
    fs::remove_all(folder_);
  }
  block::ImageFileDevice& device() { return *device_; }

 private:
  fs::path folder_;
  std::unique_ptr<block::ImageFileDevice> device_;
};

std::string FileName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%05d.TXT", i);
  return name;
}

// Makes `count` empty files in MANY, one after the other.
void Fill(fat::FatVolume& volume, int count) {
  volume.MakeFolder("MANY", {});
  for (int i = 0; i < count; ++i) volume.Create("MANY\\" + FileName(i), 0, {}, true);
}

void BM_FindANameInAFolderOf(benchmark::State& state) {
  Image image;
  fat::FatVolume volume(image.device());
  const int count = static_cast<int>(state.range(0));
  Fill(volume, count);
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) paths.push_back("MANY\\" + FileName(i));
  std::mt19937 pick(1);
  for (auto _ : state) {
    const auto entry = volume.Stat(paths[pick() % paths.size()]);
    if (!entry) state.SkipWithError("a file was not found");
    benchmark::DoNotOptimize(entry);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindANameInAFolderOf)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(16000)
    ->Arg(40000)
    ->Unit(benchmark::kMicrosecond);

void BM_MakeEveryFileOfAFolderOf(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Image image;
    fat::FatVolume volume(image.device());
    volume.Mount();
    state.ResumeTiming();
    Fill(volume, count);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MakeEveryFileOfAFolderOf)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
