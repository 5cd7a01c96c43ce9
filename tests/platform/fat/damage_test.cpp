// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/fat/fat_volume.h"
#include "tests/platform/fat/image_fixture.h"
#include "tests/platform/fat/peers.h"
#include "tests/support/error_of.h"

namespace platform::fat {
namespace {

using platform::testing::ReadHostFile;
// Damages a small FAT12 diskette image in one way at a time and checks how a volume mounted on it
// afterwards behaves. The fixture builds a sound image through its own volume, then changes bytes
// straight in the host file, so the damage bypasses the volume's own checks. The test then opens a
// second device and volume on that file, which meets the damage at its mount. A last test leaves
// the same fixture undamaged, to show that the refusals come from the damage and not from the
// fixture.
constexpr auto* ErrorOf = &platform::testing::ErrorOf<FatError>;
using testing::Bytes;
using testing::FsckReport;
using testing::Image;

// A 720 KB diskette (1 KiB clusters): A.BIN in clusters 2-4, B.BIN in 5-6, KEEP.TXT in 7 and
// the folder DIR in 8, then damaged by writing its bytes as another system or a fault would.
class DamagedImage {
 public:
  // The order and sizes matter: the cases below name clusters 2, 3, 4 and 8 by number, so another
  // file here or a changed size would shift the damage to the wrong place.
  DamagedImage() {
    image_.WriteFile("A.BIN", std::string(3072, 'a'));
    image_.WriteFile("B.BIN", std::string(2048, 'b'));
    image_.WriteFile("KEEP.TXT", "kept");
    image_.volume().MakeFolder("DIR", {});
    layout_ = image_.volume().layout();
  }
  std::string file() const { return image_.file(); }

  // Sets a 12-bit FAT entry in each copy of the table, so that the copies agree and the chain
  // itself is what is wrong. Two entries share three bytes: cluster 4 starts at byte 6 and cluster
  // 3 at byte 4, in its upper half.
  void PutFat(std::uint32_t cluster, std::uint16_t value) {
    for (std::uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
      const std::uint32_t at =
          (layout_.FatStart() + copy * layout_.sectors_per_fat) * 512 + cluster * 3 / 2;
      std::uint8_t pair[2];
      Peek(at, pair);
      // The neighbouring entry's four bits in the shared byte must survive. An even cluster keeps
      // the high half of the second byte, an odd one the low half of the first; without the masks
      // a second chain would be damaged too.
      if (cluster % 2 == 0) {
        pair[0] = static_cast<std::uint8_t>(value);
        pair[1] = static_cast<std::uint8_t>((pair[1] & 0xF0) | (value >> 8));
      } else {
        pair[0] = static_cast<std::uint8_t>((pair[0] & 0x0F) | (value << 4 & 0xF0));
        pair[1] = static_cast<std::uint8_t>(value >> 4);
      }
      Poke(at, pair);
    }
  }
  // Bytes of the entry of `path` from `field` on.
  void PutEntry(std::string_view path, std::size_t field, std::vector<std::uint8_t> bytes) {
    // The fixture's volume finds the entry's place, and the bytes then go to the file directly. An
    // entry is 32 bytes, with its first cluster at offset 26 and its size at 28.
    const EntryRef ref = image_.volume().Stat(path)->ref;
    Poke(ref.sector * 512 + ref.slot * 32 + field, bytes);
  }
  // A folder entry named SELF in DIR's third slot, leading to DIR's own cluster.
  void FolderInsideItself() {
    // Slots 0 and 1 of a folder hold its . and .. entries, so the third slot is the first free
    // one. Cluster numbers start at 2, hence 8 - 2 clusters past the start of the data.
    std::vector<std::uint8_t> entry(32, 0);
    std::copy_n("SELF       ", 11, entry.begin());
    entry[11] = attr::kDirectory;
    entry[26] = 8;
    Poke((layout_.DataStart() + (8 - 2) * layout_.sectors_per_cluster) * 512 + 2 * 32, entry);
  }

 private:
  void Peek(std::uint32_t at, std::span<std::uint8_t> out) {
    std::ifstream in(image_.file(), std::ios::binary);
    in.seekg(at);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  }
  void Poke(std::uint32_t at, std::span<const std::uint8_t> bytes) {
    // Opening for both reading and writing keeps the rest of the image; opening for writing alone
    // would truncate it to nothing.
    std::fstream out(image_.file(), std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(at);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  Image image_{KindOf(DisketteType::k720K)};
  Layout layout_;
};

// FAT fields are little-endian. Used on the four-byte size field, this replaces the low half only,
// which is enough for 5000 because A.BIN's size of 3072 leaves the high half zero.
std::vector<std::uint8_t> Le16(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

// Each kind of damage: the mount names it, a read of what it touches is a data error (never
// wrong bytes), the rest reads as before, and nothing at all is written to the diskette.
TEST(DamagedVolumeTest, DamageIsFoundAtMountFailsItsReadsAndBarsEveryWrite) {
  const struct {
    const char* what;
    std::function<void(DamagedImage&)> damage;
    std::vector<std::string> unreadable;  // files whose reads fail, or folders not to be listed
  } cases[] = {
      {"cross-linked chains",
       [](DamagedImage& d) { d.PutEntry("B.BIN", 26, Le16(3)); },
       {"A.BIN", "B.BIN"}},
      {"a size past its chain",
       [](DamagedImage& d) { d.PutEntry("A.BIN", 28, Le16(5000)); },
       {"A.BIN"}},
      {"a file of no cluster with a size",
       [](DamagedImage& d) { d.PutEntry("B.BIN", 26, Le16(0)); },
       {"B.BIN"}},
      {"a file starting in a free cluster",
       [](DamagedImage& d) { d.PutEntry("B.BIN", 26, Le16(40)); },
       {"B.BIN"}},
      {"a chain that loops", [](DamagedImage& d) { d.PutFat(4, 2); }, {"A.BIN"}},
      {"a chain ending in a free cluster", [](DamagedImage& d) { d.PutFat(3, 0); }, {"A.BIN"}},
      {"a folder inside itself", [](DamagedImage& d) { d.FolderInsideItself(); }, {"DIR"}},
      {"a folder outside the medium",
       [](DamagedImage& d) { d.PutEntry("DIR", 26, Le16(0xFF0)); },
       {"DIR"}},
      {"a folder of cluster 0", [](DamagedImage& d) { d.PutEntry("DIR", 26, Le16(0)); }, {"DIR"}},
  };
  const bool peers = testing::HavePeer("fsck.fat");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DamagedImage image;
    c.damage(image);
    if (peers) {
      // Guards the test itself: if an independent checker finds nothing wrong, the case proves
      // nothing.
      EXPECT_NE(FsckReport(image.file()), "") << "the fixture holds no damage";
    }
    // Taken after the damage and before the mount, so the comparison at the end also catches a
    // write made by the mount or by a refused call.
    const std::string before = ReadHostFile(image.file());
    block::ImageFileDevice device(image.file());
    FatVolume volume(device);
    EXPECT_NE(volume.Damaged(), "");
    for (const std::string& path : c.unreadable) {
      // Stat must still find the entry, since its folder, the root, is intact; just what the entry
      // leads to cannot be read.
      const Entry entry = *volume.Stat(path);
      if (entry.attributes & attr::kDirectory) {
        EXPECT_EQ(ErrorOf([&] { volume.List(path); }), Errc::kDataError) << path;
      } else {
        std::vector<std::uint8_t> data(entry.size);
        EXPECT_EQ(ErrorOf([&] { volume.Read(entry.ref, 0, data); }), Errc::kDataError) << path;
      }
    }
    const Entry kept = *volume.Stat("KEEP.TXT");
    std::vector<std::uint8_t> data(kept.size);
    EXPECT_EQ(volume.Read(kept.ref, 0, data), 4u);
    EXPECT_EQ(testing::Text(data), "kept");
    // KEEP.TXT and its chain are sound, yet changes to it are refused as well: damage anywhere
    // bars writes to the whole volume.
    EXPECT_EQ(ErrorOf([&] { volume.Create("NEW", 0, {}, false); }), Errc::kDamaged);
    EXPECT_EQ(ErrorOf([&] { volume.Delete("KEEP.TXT"); }), Errc::kDamaged);
    EXPECT_EQ(ErrorOf([&] { volume.Write(kept.ref, 0, Bytes("x")); }), Errc::kDamaged);
    EXPECT_EQ(ErrorOf([&] { volume.MakeFolder("D2", {}); }), Errc::kDamaged);
    EXPECT_EQ(ErrorOf([&] { volume.Rename("DIR", "DEST", false); }), Errc::kDamaged);
    EXPECT_EQ(ReadHostFile(image.file()), before);
  }
}

TEST(DamagedVolumeTest, ASoundVolumeIsNamedSoundAndTakesWrites) {
  DamagedImage image;
  block::ImageFileDevice device(image.file());
  FatVolume volume(device);
  EXPECT_EQ(volume.Damaged(), "");
  EXPECT_NO_THROW(volume.Rename("DIR", "DEST", false));
  if (testing::HavePeer("fsck.fat")) {
    EXPECT_EQ(FsckReport(image.file()), "");
  }
}

}  // namespace
}  // namespace platform::fat
