// SPDX-License-Identifier: MIT
// libFuzzer target over the FAT volume: the bytes are laid over the start of a freshly formatted
// 160 KB diskette in memory (boot sector, FATs, root, the first data clusters), and the volume
// then mounts it, lists every folder it reaches, reads every file, and writes a file, makes a
// folder, renames one and deletes one. A crash, a sanitizer report, a read that gives more bytes
// than were asked for, or a write to a volume the mount found damaged is a finding; the volume's
// FatError is the sound answer to anything else.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/block/block_device.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/format.h"

namespace {

using namespace platform;

// A diskette in memory that counts its writes.
class MemoryDevice final : public block::BlockDevice {
 public:
  explicit MemoryDevice(std::uint32_t sectors) : bytes_(sectors * block::kSectorBytes, 0) {}
  block::Fault Probe() override { return block::Fault::kNone; }
  std::uint64_t Generation() const override { return 1; }
  std::uint32_t SectorCount() const override {
    return static_cast<std::uint32_t>(bytes_.size() / block::kSectorBytes);
  }
  bool ReadOnly() const override { return false; }
  block::Fault Read(std::uint32_t first, std::span<std::uint8_t> out) override {
    if (!Within(first, out.size())) return block::Fault::kGeneralFailure;
    std::memcpy(out.data(), bytes_.data() + first * block::kSectorBytes, out.size());
    return block::Fault::kNone;
  }
  block::Fault Write(std::uint32_t first, std::span<const std::uint8_t> data) override {
    if (!Within(first, data.size())) return block::Fault::kGeneralFailure;
    std::memcpy(bytes_.data() + first * block::kSectorBytes, data.data(), data.size());
    ++writes_;
    return block::Fault::kNone;
  }
  block::Fault Flush() override { return block::Fault::kNone; }

  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::uint64_t writes() const { return writes_; }

 private:
  bool Within(std::uint32_t first, std::size_t size) const {
    return static_cast<std::uint64_t>(first) * block::kSectorBytes + size <= bytes_.size();
  }
  std::vector<std::uint8_t> bytes_;
  std::uint64_t writes_ = 0;
};

constexpr std::size_t kMostFolders = 256;

// Every folder reached from the root, each file read whole.
void ReadEverything(fat::FatVolume& volume) {
  std::vector<std::string> folders{""};
  for (std::size_t next = 0; next < folders.size() && folders.size() < kMostFolders; ++next) {
    std::vector<fat::Entry> entries;
    try {
      entries = volume.List(folders[next]);
    } catch (const fat::FatError&) {
      continue;
    }
    for (const fat::Entry& entry : entries) {
      if (entry.name == "." || entry.name == "..") continue;
      const std::string path =
          folders[next].empty() ? entry.name : folders[next] + "\\" + entry.name;
      if (entry.attributes & fat::attr::kDirectory) {
        folders.push_back(path);
        continue;
      }
      std::vector<std::uint8_t> data(std::min<std::uint32_t>(entry.size, 1 << 20));
      try {
        if (volume.Read(entry.ref, 0, data) > data.size()) __builtin_trap();
      } catch (const fat::FatError&) {
      }
    }
  }
}

template <typename Call>
void Try(Call call) {
  try {
    call();
  } catch (const fat::FatError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fat::DisketteKind& kind = fat::KindOf(fat::DisketteType::k160K);
  MemoryDevice device(kind.TotalSectors());
  fat::Format(device, {&kind, "FUZZ", 0x12345678, {}});
  std::copy_n(data, std::min(size, device.bytes().size()), device.bytes().begin());
  fat::FatVolume volume(device);
  std::string damage;
  try {
    damage = volume.Damaged();
  } catch (const fat::FatError&) {
    return 0;  // no file system the volume can use: nothing more to do with it
  }
  ReadEverything(volume);
  const std::uint64_t writes = device.writes();
  const std::vector<std::uint8_t> line(700, 'x');
  Try([&] {
    const fat::Entry made = volume.Create("NEW.TXT", 0, {}, false);
    volume.Write(made.ref, 0, line);
  });
  Try([&] { volume.MakeFolder("NEWDIR", {}); });
  Try([&] {
    for (const fat::Entry& entry : volume.List(""))
      if (entry.attributes & fat::attr::kDirectory)
        volume.Rename(entry.name, "NEWDIR\\MOVED", false);
  });
  Try([&] {
    for (const fat::Entry& entry : volume.List(""))
      if (!(entry.attributes & (fat::attr::kDirectory | fat::attr::kVolume))) {
        volume.Delete(entry.name);
        break;
      }
  });
  if (!damage.empty() && device.writes() != writes) __builtin_trap();
  ReadEverything(volume);
  return 0;
}
