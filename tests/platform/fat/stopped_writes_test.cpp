// SPDX-License-Identifier: MIT
// Each operation that writes, stopped after every one of its sector writes in turn, as a kill
// of the writing process leaves the diskette: fsck.fat finds nothing worse than lost clusters
// (under either FAT copy), and every file holds the bytes it held or a beginning of those
// being written to it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

#include "platform/block/stopping_device.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/format.h"
#include "tests/platform/fat/peers.h"
#include "tests/support/host_files.h"

namespace platform::fat {
namespace {

using block::StoppingDevice;
using Files = std::map<std::string, std::string>;

constexpr std::uint32_t kClusterBytes = 512;  // of a 1.44 MB diskette

std::string Pattern(std::size_t size, char seed) {
  std::string text(size, 0);
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(seed + i * 7 % 251);
  return text;
}

std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A file written as a copy writes it: made empty, then the pieces one write each, then stamped.
void WriteFresh(FatVolume& volume, const std::string& path,
                const std::vector<std::string>& pieces) {
  const Entry entry = volume.Create(path, 0, {}, false);
  std::uint64_t at = 0;
  for (const std::string& piece : pieces) {
    volume.Write(entry.ref, at, BytesOf(piece), true);
    at += piece.size();
  }
  volume.SetStamp(entry.ref, {0x5A21, 0x6000});
}

std::string Joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const std::string& piece : pieces) all += piece;
  return all;
}

// Every file of the volume, by path, with its bytes.
void Collect(FatVolume& volume, const std::string& folder, Files& files) {
  for (const Entry& entry : volume.List(folder)) {
    if (entry.name == "." || entry.name == "..") continue;
    const std::string path = folder.empty() ? entry.name : folder + "\\" + entry.name;
    if (entry.attributes & attr::kDirectory) {
      Collect(volume, path, files);
      continue;
    }
    std::vector<std::uint8_t> data(entry.size);
    volume.Read(entry.ref, 0, data);
    files[path] = std::string(data.begin(), data.end());
  }
}

Files FilesOf(const std::vector<std::uint8_t>& image) {
  StoppingDevice device(image);
  FatVolume volume(device);
  Files files;
  Collect(volume, "", files);
  return files;
}

// What fsck.fat -n says beyond lost clusters and copies of the FAT that differ; "" for that.
// With `longer_chains`, a file's chain longer than its size (cut back to the size) is mild too.
std::string WorseThanLostClusters(const std::string& report, bool longer_chains) {
  std::istringstream lines(report);
  std::string worse;
  std::string file;  // the line naming a file, kept until what follows it shows it mild
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("/", 0) == 0 && line.find(" files, ") == std::string::npos) {
      worse += std::exchange(file, line + "\n");
      continue;
    }
    if (longer_chains && (line.find(", cluster chain length is > ") != std::string::npos ||
                          line.rfind("  Truncating file to ", 0) == 0)) {
      file.clear();
      continue;
    }
    worse += std::exchange(file, "");
    const bool mild =
        line.empty() || line.rfind("fsck.fat ", 0) == 0 || line.rfind("Reclaimed ", 0) == 0 ||
        line == "FATs differ but appear to be intact." || line == "  Using first FAT." ||
        line == "Leaving filesystem unchanged." || line.find(" files, ") != std::string::npos;
    if (!mild) worse += line + "\n";
  }
  return worse + file;
}

struct Operation {
  const char* name;
  DisketteType type;
  std::function<void(FatVolume&)> before;  // what the diskette holds first
  std::function<void(StoppingDevice&)> run;
  Files written;  // what the operation writes: a file may hold any beginning of it
  // A file that was there grows: a stop may leave it its old size with a longer chain.
  bool grows_a_kept_file = false;
};

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

std::vector<std::uint8_t> Prepared(const Operation& operation) {
  const DisketteKind& kind = KindOf(operation.type);
  StoppingDevice device(std::vector<std::uint8_t>(kind.TotalSectors() * block::kSectorBytes));
  Format(device, {&kind, "BACKUP", 0x1234ABCD, {}});
  FatVolume volume(device);
  operation.before(volume);
  return device.image();
}

// A file that takes the clusters from 2 on up to (not including) `next_free`.
void Filler(FatVolume& volume, std::uint32_t next_free) {
  WriteFresh(volume, "FILLER.DAT", {Pattern((next_free - 2) * kClusterBytes, 'f')});
}

class StoppedWrites : public ::testing::TestWithParam<Operation> {};

TEST_P(StoppedWrites, LeaveAtMostLostClustersAndNoOtherBytes) {
  SKIP_WITHOUT_PEERS();
  const Operation& operation = GetParam();
  const std::vector<std::uint8_t> before = Prepared(operation);
  const Files held = FilesOf(before);
  StoppingDevice whole(before);
  operation.run(whole);
  const std::uint64_t writes = whole.SectorsWritten();
  ASSERT_GT(writes, 0u);
  const Layout layout = KindOf(operation.type).layout();
  platform::testing::TempFolder folder;
  const std::string file = (folder.path() / "stopped.img").string();
  for (std::uint64_t stop = 0; stop <= writes; ++stop) {
    StoppingDevice device(before, stop);
    try {
      operation.run(device);
    } catch (const std::exception&) {
      // What the volume makes of the medium its dropped writes left is no matter here.
    }
    std::vector<std::uint8_t> image = device.image();
    for (int copy = 0; copy < 2; ++copy) {
      if (copy == 1) {
        // The second FAT copy read as the first.
        const auto fat = image.begin() + layout.FatStart() * block::kSectorBytes;
        const auto size = layout.sectors_per_fat * block::kSectorBytes;
        std::copy(fat + size, fat + 2 * size, fat);
      }
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(image.data()), image.size());
      const std::string report = testing::FsckReport(file);
      ASSERT_EQ(WorseThanLostClusters(report, operation.grows_a_kept_file), "")
          << "stopped after " << stop << " of " << writes << " sector writes, FAT copy " << copy + 1
          << ":\n"
          << report;
    }
    for (const auto& [path, bytes] : FilesOf(device.image())) {
      const auto was = held.find(path);
      const auto being = operation.written.find(path);
      const bool kept = was != held.end() && was->second == bytes;
      const bool begun = being != operation.written.end() &&
                         being->second.compare(0, bytes.size(), bytes) == 0 &&
                         bytes.size() <= being->second.size();
      EXPECT_TRUE(kept || begun) << path << " holds other bytes, stopped after " << stop << " of "
                                 << writes << " sector writes";
    }
  }
}

std::function<void(StoppingDevice&)> OnVolume(std::function<void(FatVolume&)> act) {
  return [act](StoppingDevice& device) {
    FatVolume volume(device);
    act(volume);
  };
}

const std::vector<std::string> kSmallCopy = {Pattern(700, 'a'), Pattern(1300, 'b'),
                                             Pattern(2600, 'c')};
// Pieces whose first ends at the end of cluster 341 or 682: the chain's last entry then
// straddles two FAT sectors when the next piece extends it.
const std::vector<std::string> kTo341 = {Pattern(6 * kClusterBytes, 'd'), Pattern(1000, 'e')};
const std::vector<std::string> kTo682 = {Pattern(7 * kClusterBytes, 'g'), Pattern(1000, 'h')};
const std::vector<std::string> kSlice1 = {Pattern(1000, 'i'), Pattern(1000, 'j'),
                                          Pattern(1000, 'k')};
const std::vector<std::string> kSlice2 = {Pattern(1200, 'l'), Pattern(900, 'm')};

void Nothing(FatVolume&) {}

const Operation kOperations[] = {
    {"Copy",
     DisketteType::k1440K,
     Nothing,
     OnVolume([](FatVolume& v) { WriteFresh(v, "BIG.BIN", kSmallCopy); }),
     {{"BIG.BIN", Joined(kSmallCopy)}}},
    {"CopyOn720K",
     DisketteType::k720K,
     Nothing,
     OnVolume([](FatVolume& v) { WriteFresh(v, "BIG.BIN", kSmallCopy); }),
     {{"BIG.BIN", Joined(kSmallCopy)}}},
    {"CopyAcrossCluster341",
     DisketteType::k1440K,
     [](FatVolume& v) { Filler(v, 336); },
     OnVolume([](FatVolume& v) { WriteFresh(v, "BIG.BIN", kTo341); }),
     {{"BIG.BIN", Joined(kTo341)}}},
    {"CopyAcrossCluster682",
     DisketteType::k1440K,
     [](FatVolume& v) { Filler(v, 676); },
     OnVolume([](FatVolume& v) { WriteFresh(v, "BIG.BIN", kTo682); }),
     {{"BIG.BIN", Joined(kTo682)}}},
    {"AppendToAKeptFileEndingAt341",
     DisketteType::k1440K,
     [](FatVolume& v) {
       Filler(v, 336);
       WriteFresh(v, "LOG.TXT", {Pattern(6 * kClusterBytes, 'r')});
     },
     OnVolume([](FatVolume& v) {
       const Entry log = *v.Stat("LOG.TXT");
       v.Write(log.ref, log.size, BytesOf(Pattern(1000, 's')));
     }),
     {{"LOG.TXT", Pattern(6 * kClusterBytes, 'r') + Pattern(1000, 's')}},
     true},
    {"SliceIntoAFolder",
     DisketteType::k1440K,
     Nothing,
     OnVolume([](FatVolume& v) {
       v.MakeFolder("DATA", {});
       WriteFresh(v, "DATA\\BACK.L01", kSlice1);
       WriteFresh(v, "DATA\\BACK.L02", kSlice2);
     }),
     {{"DATA\\BACK.L01", Joined(kSlice1)}, {"DATA\\BACK.L02", Joined(kSlice2)}}},
    {"DeleteAChainEndingAt341",
     DisketteType::k1440K,
     [](FatVolume& v) {
       Filler(v, 336);
       WriteFresh(v, "BIG.BIN", {Pattern(6 * kClusterBytes, 'n')});
       WriteFresh(v, "AFTER.BIN", {Pattern(3000, 'o')});
     },
     OnVolume([](FatVolume& v) { v.Delete("BIG.BIN"); }),
     {}},
    {"DeleteAChainAcross682",
     DisketteType::k1440K,
     [](FatVolume& v) {
       Filler(v, 676);
       WriteFresh(v, "BIG.BIN", kTo682);
     },
     OnVolume([](FatVolume& v) { v.Delete("BIG.BIN"); }),
     {}},
    {"MakeFolderThatGrowsItsParent",
     DisketteType::k1440K,
     [](FatVolume& v) {
       v.MakeFolder("SUB", {});
       for (int i = 0; i < 14; ++i) WriteFresh(v, "SUB\\F" + std::to_string(i), {"x"});
     },
     OnVolume([](FatVolume& v) { v.MakeFolder("SUB\\NEW", {}); }),
     {}},
    {"FormatOverFiles",
     DisketteType::k1440K,
     [](FatVolume& v) {
       Filler(v, 336);
       WriteFresh(v, "BIG.BIN", kTo341);
       v.MakeFolder("SUB", {});
       WriteFresh(v, "SUB\\IN.TXT", {Pattern(2000, 'p')});
     },
     [](StoppingDevice& device) {
       Format(device, {&KindOf(DisketteType::k1440K), "BACKUP", 0x55667788, {}});
     },
     {}},
    {"FormatOverFilesOn720K",
     DisketteType::k720K,
     [](FatVolume& v) { WriteFresh(v, "BIG.BIN", {Pattern(5000, 'q')}); },
     [](StoppingDevice& device) {
       Format(device, {&KindOf(DisketteType::k720K), "BACKUP", 0x55667788, {}});
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Operations, StoppedWrites, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::fat
