// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>

#include "platform/core/calendar.h"
#include "platform/fat/fat_volume.h"
#include "tests/platform/fat/image_fixture.h"
#include "tests/platform/fat/peers.h"
#include "tests/support/error_of.h"

namespace platform::fat {
namespace {

using platform::testing::ReadHostFile;
constexpr auto* ErrorOf = &platform::testing::ErrorOf<FatError>;
using platform::testing::WriteHostFile;
using testing::Bytes;
using testing::FsckReport;
using testing::Image;
using testing::RunPeer;
using testing::StampOf;

std::string RandomText(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(size, '\0');
  for (char& c : text) c = static_cast<char>(random());
  return text;
}

std::vector<std::string> Names(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const Entry& entry : entries) names.push_back(entry.name);
  return names;
}

TEST(VolumeTest, FilesWrittenHereAreReadBackByMcopyByteAndTimeExact) {
  SKIP_WITHOUT_PEERS();
  Image image(KindOf(DisketteType::k1440K));
  FatVolume& volume = image.volume();
  volume.MakeFolder("DATA", StampOf(2024, 6, 1, 9, 0, 0));
  volume.MakeFolder("DATA\\SUB", StampOf(2024, 6, 1, 9, 0, 2));
  const std::string big = RandomText(300000, 1);
  const std::string odd = RandomText(513, 2);
  image.WriteFile("DATA\\BIG.BIN", big, StampOf(2024, 6, 1, 12, 34, 56));
  image.WriteFile("DATA\\SUB\\ODD.BIN", odd, StampOf(1999, 12, 31, 23, 59, 58));
  image.WriteFile("EMPTY.TXT", "", StampOf(2010, 1, 2, 3, 4, 6));
  EXPECT_EQ(FsckReport(image.file()), "");

  const std::filesystem::path out = image.folder() / "out";
  std::filesystem::create_directory(out);
  ASSERT_EQ(
      RunPeer("mcopy -s -m -n -i '" + image.file() + "' ::DATA ::EMPTY.TXT '" + out.string() + "'")
          .status,
      0);
  EXPECT_EQ(ReadHostFile(out / "DATA" / "BIG.BIN"), big);
  EXPECT_EQ(ReadHostFile(out / "DATA" / "SUB" / "ODD.BIN"), odd);
  EXPECT_EQ(std::filesystem::file_size(out / "EMPTY.TXT"), 0u);
  const auto modified = [&](const std::filesystem::path& file) {
    struct stat info;
    stat(file.c_str(), &info);
    return info.st_mtime;
  };
  EXPECT_EQ(modified(out / "DATA" / "BIG.BIN"), ToEpochSeconds({2024, 6, 1, 12, 34, 56}));
  EXPECT_EQ(modified(out / "DATA" / "SUB" / "ODD.BIN"), ToEpochSeconds({1999, 12, 31, 23, 59, 58}));
  EXPECT_EQ(modified(out / "EMPTY.TXT"), ToEpochSeconds({2010, 1, 2, 3, 4, 6}));
}

TEST(VolumeTest, FilesWrittenByMcopyWithLongNamesAreListedReadAndDeleted) {
  SKIP_WITHOUT_PEERS();
  Image image(KindOf(DisketteType::k720K), "MTOOLS");
  const std::filesystem::path in = image.folder() / "in";
  const std::string report = RandomText(5000, 3);
  WriteHostFile(in / "Quarterly Report.txt", report);
  WriteHostFile(in / "Some Folder" / "notes for later.md", "notes");
  WriteHostFile(in / "SHORT.TXT", "short");
  ASSERT_EQ(RunPeer("cd '" + in.string() + "' && mcopy -s -i '" + image.file() +
                    "' 'Quarterly Report.txt' 'Some Folder' SHORT.TXT ::")
                .status,
            0);
  FatVolume& volume = image.volume();
  EXPECT_EQ(Names(volume.List("")),
            (std::vector<std::string>{"QUARTE~1.TXT", "SOMEFO~1", "SHORT.TXT"}));
  EXPECT_EQ(Names(volume.List("SOMEFO~1")), (std::vector<std::string>{".", "..", "NOTESF~1.MD"}));
  EXPECT_EQ(image.ReadAll("QUARTE~1.TXT"), report);
  EXPECT_EQ(image.ReadAll("SOMEFO~1\\NOTESF~1.MD"), "notes");
  EXPECT_EQ(volume.Label(), "MTOOLS");

  volume.Delete("QUARTE~1.TXT");
  volume.Delete("SOMEFO~1\\NOTESF~1.MD");
  volume.RemoveFolder("SOMEFO~1");
  volume.Rename("SHORT.TXT", "KEPT.TXT", false);
  EXPECT_EQ(FsckReport(image.file()), "");
  const std::string listing = RunPeer("mdir -i '" + image.file() + "' ::").output;
  EXPECT_EQ(listing.find("Quarterly"), std::string::npos) << listing;
  EXPECT_NE(listing.find("KEPT     TXT"), std::string::npos) << listing;
  EXPECT_EQ(volume.Free().FreeBytes(), KindOf(DisketteType::k720K).FreeBytesWhenEmpty() - 1024);
}

TEST(VolumeTest, ADeletedFileTakesItsOwnLongNameAcrossSectorsAndNoOther) {
  SKIP_WITHOUT_PEERS();
  Image image(KindOf(DisketteType::k1440K), "LABEL");
  // Each name takes three long-name entries and its 8.3 entry: after the label, the fourth
  // file's entries cross from the first root sector into the second.
  std::string names;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "A rather long file name number " + std::to_string(i) + ".txt";
    WriteHostFile(image.folder() / name, std::to_string(i));
    names += " '" + name + "'";
  }
  ASSERT_EQ(RunPeer("cd '" + image.folder().string() + "' && mcopy -i '" + image.file() + "'" +
                    names + " ::")
                .status,
            0);
  const std::vector<Entry> entries = image.volume().List("");
  ASSERT_EQ(entries.size(), 12u);
  for (std::size_t i = 1; i < entries.size(); i += 2) {
    EXPECT_EQ(image.ReadAll(entries[i].name), std::to_string(i));
    image.volume().Delete(entries[i].name);
  }
  EXPECT_EQ(FsckReport(image.file()), "");
  const std::string listing = RunPeer("mdir -i '" + image.file() + "' ::").output;
  for (int i = 0; i < 12; ++i) {
    const bool kept = listing.find("number " + std::to_string(i) + ".txt") != std::string::npos;
    EXPECT_EQ(kept, i % 2 == 0) << i << "\n" << listing;
  }
}

TEST(VolumeTest, ARenamedLongNameLosesItsLongEntriesSoFsckStaysClean) {
  SKIP_WITHOUT_PEERS();
  Image image(KindOf(DisketteType::k1440K));
  WriteHostFile(image.folder() / "A long name.txt", "x");
  ASSERT_EQ(RunPeer("mcopy -i '" + image.file() + "' '" +
                    (image.folder() / "A long name.txt").string() + "' ::")
                .status,
            0);
  image.volume().MakeFolder("OTHER", {});
  image.volume().Rename("ALONGN~1.TXT", "OTHER\\MOVED.TXT", false);
  EXPECT_EQ(FsckReport(image.file()), "");
  EXPECT_EQ(image.ReadAll("OTHER\\MOVED.TXT"), "x");
  EXPECT_EQ(RunPeer("mdir -i '" + image.file() + "' ::").output.find("long"), std::string::npos);
}

TEST(VolumeTest, NamesAndEntries) {
  Image image(KindOf(DisketteType::k360K));
  FatVolume& volume = image.volume();
  // A name whose first byte is the free mark is kept under the stand-in byte.
  const std::string e5 = "\xE5XTRA.TXT";
  image.WriteFile(e5, "e5");
  EXPECT_EQ(Names(volume.List("")), std::vector<std::string>{e5});
  EXPECT_EQ(image.ReadAll(e5), "e5");

  Entry entry = image.WriteFile("STAMPED", "", StampOf(2023, 2, 3, 4, 5, 7));
  EXPECT_EQ(entry.stamp, StampOf(2023, 2, 3, 4, 5, 6));  // to two seconds
  EXPECT_EQ(entry.attributes, attr::kArchive);
  // A write marks the file changed since its last backup.
  volume.SetAttributes(entry.ref, 0);
  volume.Write(entry.ref, 0, Bytes("changed"));
  EXPECT_EQ(volume.At(entry.ref).attributes, attr::kArchive);
  volume.SetAttributes(entry.ref, attr::kReadOnly | attr::kHidden | attr::kDirectory);
  EXPECT_EQ(volume.At(entry.ref).attributes, attr::kReadOnly | attr::kHidden);
  EXPECT_EQ(ErrorOf([&] { volume.Delete("STAMPED"); }), Errc::kAccessDenied);
  EXPECT_EQ(ErrorOf([&] { volume.Create("STAMPED", 0, {}, false); }), Errc::kAccessDenied);
  EXPECT_EQ(ErrorOf([&] { volume.Create(e5, 0, {}, true); }), Errc::kExists);

  volume.MakeFolder("DIR", {});
  image.WriteFile("DIR\\IN", "in");
  EXPECT_EQ(ErrorOf([&] { volume.RemoveFolder("DIR"); }), Errc::kNotEmpty);
  EXPECT_EQ(ErrorOf([&] { volume.Delete("DIR"); }), Errc::kAccessDenied);
  EXPECT_EQ(ErrorOf([&] { volume.Create("NODIR\\FILE", 0, {}, false); }), Errc::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { volume.Create("TOOLONGNAME", 0, {}, false); }), Errc::kInvalidName);
  EXPECT_EQ(ErrorOf([&] { volume.Create("A.B.C", 0, {}, false); }), Errc::kInvalidName);
  EXPECT_EQ(ErrorOf([&] { volume.Rename("DIR", "DIR\\INSIDE", false); }), Errc::kAccessDenied);
  EXPECT_EQ(ErrorOf([&] { volume.Rename(e5, "DIR\\IN", false); }), Errc::kExists);
  EXPECT_FALSE(volume.Stat("MISSING").has_value());
  EXPECT_TRUE(volume.Stat("")->attributes & attr::kDirectory);

  // A folder moved into another keeps its files; its ".." follows it.
  volume.MakeFolder("TOP", {});
  volume.Rename("DIR", "TOP\\DIR", false);
  EXPECT_EQ(image.ReadAll("TOP\\DIR\\IN"), "in");
  EXPECT_EQ(volume.Stat("TOP\\DIR\\..")->first_cluster, volume.Stat("TOP")->first_cluster);
  // A replaced file gives its clusters back.
  const std::uint64_t free_before = volume.Free().FreeBytes();
  image.WriteFile("OLD", RandomText(4000, 4));
  volume.Rename(e5, "OLD", true);
  EXPECT_EQ(image.ReadAll("OLD"), "e5");
  EXPECT_EQ(volume.Free().FreeBytes(), free_before);
}

// On a 1.44 MB diskette the entries of clusters 341 and 682 each begin in one sector of the
// FAT and end in the next. A file whose chain ends there, read back by a fresh mount and
// checked by fsck.fat, shows both halves of the entry written.
TEST(VolumeTest, AnEntryAcrossTwoFatSectorsReachesTheMediumWhole) {
  SKIP_WITHOUT_PEERS();
  for (const std::size_t clusters : {340, 681}) {  // from cluster 2 to 341, to 682
    SCOPED_TRACE(clusters);
    Image image(KindOf(DisketteType::k1440K));
    const std::string text = RandomText(clusters * 512, static_cast<unsigned>(clusters));
    image.WriteFile("FILE.BIN", text);
    EXPECT_EQ(FsckReport(image.file()), "");
    block::ImageFileDevice device(image.file());
    FatVolume fresh(device);
    const Entry entry = *fresh.Stat("FILE.BIN");
    std::vector<std::uint8_t> data(entry.size);
    EXPECT_NO_THROW(fresh.Read(entry.ref, 0, data));
    EXPECT_EQ(testing::Text(data), text);
  }
}

TEST(VolumeTest, WritesGrowWithZerosAndStopAtAFullDisk) {
  Image image(KindOf(DisketteType::k160K));
  FatVolume& volume = image.volume();
  const Entry file = image.WriteFile("F", "head");
  const std::vector<std::uint8_t> tail = Bytes("tail");
  volume.Write(file.ref, 1000, tail);  // a gap of zeros
  EXPECT_EQ(image.ReadAll("F"), "head" + std::string(996, '\0') + "tail");

  const std::uint64_t free_bytes = volume.Free().FreeBytes();
  const std::vector<std::uint8_t> too_much(free_bytes + 5000, 'x');
  const Entry full = volume.Create("FULL", 0, {}, false);
  EXPECT_EQ(volume.Write(full.ref, 0, too_much), free_bytes);
  EXPECT_EQ(volume.Free().free_clusters, 0u);
  EXPECT_EQ(volume.Write(full.ref, free_bytes, too_much), 0u);
  EXPECT_EQ(ErrorOf([&] { volume.MakeFolder("NOROOM", {}); }), Errc::kDiskFull);
  volume.Delete("FULL");
  EXPECT_EQ(volume.Free().FreeBytes(), free_bytes);
  EXPECT_EQ(ErrorOf([&] { volume.At(full.ref); }), Errc::kStale);
}

TEST(VolumeTest, TheRootFillsUpWhileFoldersGrow) {
  SKIP_WITHOUT_PEERS();
  const DisketteKind& kind = KindOf(DisketteType::k160K);
  Image image(kind, "LABELLED");
  FatVolume& volume = image.volume();
  volume.MakeFolder("MANY", {});
  for (int i = 0; i < 40; ++i) volume.Create("MANY\\F" + std::to_string(i), 0, {}, false);
  for (int i = 2; i < kind.root_entries; ++i) volume.Create("R" + std::to_string(i), 0, {}, false);
  EXPECT_EQ(ErrorOf([&] { volume.Create("ONEMORE", 0, {}, false); }), Errc::kRootFull);
  EXPECT_EQ(ErrorOf([&] { volume.MakeFolder("ONEMORE", {}); }), Errc::kRootFull);
  EXPECT_EQ(volume.List("MANY").size(), 42u);
  EXPECT_EQ(FsckReport(image.file()), "");
}

TEST(VolumeTest, LabelsGoIntoTheRootAndTheBootSector) {
  SKIP_WITHOUT_PEERS();
  Image image(KindOf(DisketteType::k1200K));
  FatVolume& volume = image.volume();
  volume.SetLabel("NEW LABEL", StampOf(2020, 1, 1, 0, 0, 0));
  EXPECT_EQ(volume.Label(), "NEW LABEL");
  EXPECT_NE(RunPeer("mdir -i '" + image.file() + "' ::").output.find("is NEW LABEL"),
            std::string::npos);
  EXPECT_EQ(FsckReport(image.file()), "");
  volume.SetLabel("", {});
  EXPECT_EQ(volume.Label(), "");
  EXPECT_EQ(FsckReport(image.file()), "");
  EXPECT_EQ(ErrorOf([&] { volume.SetLabel("TWELVE CHARS", {}); }), Errc::kInvalidName);
}

TEST(VolumeTest, AChangeByAnotherProgramIsSeenAndNeverWrittenOver) {
  SKIP_WITHOUT_PEERS();
  Image image(KindOf(DisketteType::k1440K));
  FatVolume& volume = image.volume();
  image.WriteFile("MINE.TXT", "mine");
  WriteHostFile(image.folder() / "THEIRS.TXT", RandomText(20000, 5));
  ASSERT_EQ(RunPeer("mcopy -i '" + image.file() + "' '" + (image.folder() / "THEIRS.TXT").string() +
                    "' ::")
                .status,
            0);
  // The next call sees their file, and allocates around its clusters.
  image.WriteFile("AFTER.TXT", RandomText(20000, 6));
  EXPECT_EQ(Names(volume.List("")),
            (std::vector<std::string>{"MINE.TXT", "THEIRS.TXT", "AFTER.TXT"}));
  EXPECT_EQ(image.ReadAll("THEIRS.TXT"), RandomText(20000, 5));
  EXPECT_EQ(FsckReport(image.file()), "");
}

TEST(VolumeTest, AChangeWithinTheTickOfOurLastWriteIsSeenAsWell) {
  SKIP_WITHOUT_PEERS();
  Image image(KindOf(DisketteType::k720K));
  image.WriteFile("MINE.TXT", "mine");
  // Their write leaves the image's time as ours left it, as within one tick of the clock.
  const auto our_time = std::filesystem::last_write_time(image.file());
  WriteHostFile(image.folder() / "THEIRS.TXT", RandomText(3000, 7));
  ASSERT_EQ(RunPeer("mcopy -i '" + image.file() + "' '" + (image.folder() / "THEIRS.TXT").string() +
                    "' ::")
                .status,
            0);
  std::filesystem::last_write_time(image.file(), our_time);
  image.WriteFile("AFTER.TXT", RandomText(3000, 8));
  EXPECT_EQ(image.ReadAll("THEIRS.TXT"), RandomText(3000, 7));
  EXPECT_EQ(image.ReadAll("AFTER.TXT"), RandomText(3000, 8));
  EXPECT_EQ(FsckReport(image.file()), "");
}

TEST(VolumeTest, ADamagedBootSectorOrFatIsNamedAndNeverWritten) {
  const struct {
    const char* what;
    std::size_t offset;  // in the image
    std::vector<std::uint8_t> bytes;
    Errc error;
  } cases[] = {
      {"no jump", 0, {0x00}, Errc::kBadBootSector},
      {"sector size", 0x0B, {0x00, 0x04}, Errc::kBadBootSector},
      {"no FAT", 0x16, {0x00, 0x00}, Errc::kBadBootSector},
      {"more clusters than the FAT holds", 0x0D, {0x01}, Errc::kBadBootSector},
      {"media byte in the FAT", 512, {0x12}, Errc::kBadFat},
      // Cluster 2 (the file's) then leads to cluster 0x800, past the end of the disk.
      {"a cluster out of range", 512 + 3, {0x00, 0xF8}, Errc::kBadFat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Image image(KindOf(DisketteType::k720K));
    image.WriteFile("FILE", "data");
    {
      std::fstream file(image.file(), std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(static_cast<std::streamoff>(c.offset));
      for (std::uint8_t byte : c.bytes) file.put(static_cast<char>(byte));
    }
    const std::string before = ReadHostFile(image.file());
    FatVolume& volume = image.volume();
    EXPECT_EQ(ErrorOf([&] { volume.List(""); }), c.error);
    EXPECT_EQ(ErrorOf([&] { volume.Create("NEW", 0, {}, false); }), c.error);
    EXPECT_EQ(ErrorOf([&] { volume.SetLabel("X", {}); }), c.error);
    EXPECT_EQ(ReadHostFile(image.file()), before);
  }
}

}  // namespace
}  // namespace platform::fat
