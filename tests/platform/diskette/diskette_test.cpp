// SPDX-License-Identifier: MIT
// Diskettes as drives: FAT12 free space, disk full, the root's entry limit, not ready; on a
// box of images and on a box of folders alike.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/diskette/diskette_box.h"
#include "platform/dos/host_dos.h"
#include "platform/dos/host_time.h"
#include "tests/platform/diskette/diskette_files.h"
#include "tests/support/error_of.h"
#include "tests/support/host_files.h"

namespace platform::diskette {
namespace {

namespace fs = std::filesystem;
constexpr auto* ErrorOf = &testing::ErrorOf<DosError>;
using dos::Access;
using dos::CriticalAnswer;

class DisketteDriveTest : public ::testing::TestWithParam<BoxStore> {
 protected:
  DisketteDriveTest() : box_(temp_.path() / "box", GetParam()) {
    fs::create_directories(temp_.path() / "C");
    std::map<char, std::unique_ptr<dos::Drive>> drives;
    drives['A'] = MakeBoxDrive(box_);
    drives['C'] = dos::MakeFolderDrive(temp_.path() / "C", false);
    dos_ = dos::MakeHostDos(std::move(drives), [this] { return now_; });
  }
  void Insert(DisketteType type, const std::string& label = "DISK") {
    box_.Create(label, type);
    box_.Insert(label);
  }
  // Writes `size` bytes to a new file; the DOS error code, or 0.
  int WriteFile(const std::string& name, std::size_t size) {
    dos::Handle handle = -1;
    try {
      handle = dos_->Create(name);
      dos_->Write(handle, std::string(size, 'x'));
    } catch (const DosError& error) {
      if (handle >= 0) dos_->Close(handle);
      return error.code();
    }
    dos_->Close(handle);
    return 0;
  }
  // The size of a file in the root of the diskette of that label, looked at from outside
  // the drive; nothing when it is not there.
  std::optional<std::uint64_t> SizeOn(const std::string& label, const std::string& name) {
    testing::DisketteFiles files(box_, label);
    if (!files.Exists(name)) return std::nullopt;
    return files.Size(name);
  }

  DateTime now_{2026, 12, 21, 9, 0, 0};
  testing::TempFolder temp_;
  DisketteBox box_;
  std::unique_ptr<dos::Dos> dos_;
};

TEST_P(DisketteDriveTest, FreeSpaceFollowsEachTypeInWholeClusters) {
  struct Case {
    DisketteType type;
    int sectors_per_cluster;
    int total_clusters;
  };
  const Case cases[] = {{DisketteType::k360K, 2, 354},
                        {DisketteType::k720K, 2, 713},
                        {DisketteType::k1200K, 1, 2371},
                        {DisketteType::k1440K, 1, 2847}};
  for (const Case& c : cases) {
    const std::string label = std::string("T") + std::to_string(c.total_clusters);
    Insert(c.type, label);
    SCOPED_TRACE(label);
    const int cluster = 512 * c.sectors_per_cluster;
    dos::DiskFree free = dos_->FreeSpace('A');
    EXPECT_EQ(free.bytes_per_sector, 512);
    EXPECT_EQ(free.sectors_per_cluster, c.sectors_per_cluster);
    EXPECT_EQ(free.total_clusters, c.total_clusters);
    EXPECT_EQ(free.free_clusters, c.total_clusters);
    ASSERT_EQ(WriteFile("a:\\one.byt", 1), 0);
    ASSERT_EQ(WriteFile("a:\\two.clu", cluster + 1), 0);
    ASSERT_EQ(WriteFile("a:\\empty", 0), 0);
    EXPECT_EQ(dos_->FreeSpace('a').free_clusters, c.total_clusters - 3);
    dos_->Delete("a:\\two.clu");
    EXPECT_EQ(dos_->FreeSpace('A').free_clusters, c.total_clusters - 1);
  }
}

// A sub-folder's own entries take clusters, "." and ".." among them: with 14 files a folder's
// 16 entries fill one 512-byte cluster of a 1.44 MB diskette, with 15 files it takes two.
TEST_P(DisketteDriveTest, AFolderTakesClustersForItsFilesAndItsTwoDotEntries) {
  Insert(DisketteType::k1440K);
  for (const auto& [files, clusters] : {std::pair{14, 1}, std::pair{15, 2}}) {
    const int before = dos_->FreeSpace('A').free_clusters;
    const std::string folder = "a:\\F" + std::to_string(files);
    dos_->MakeDirectory(folder);
    for (int k = 0; k < files; ++k) ASSERT_EQ(WriteFile(folder + "\\E" + std::to_string(k), 0), 0);
    EXPECT_EQ(before - dos_->FreeSpace('A').free_clusters, clusters) << files << " files";
  }
}

TEST_P(DisketteDriveTest, DiskFullComesOnTheWriteThatDoesNotFit) {
  Insert(DisketteType::k360K);
  const std::size_t capacity = 354 * 1024;
  ASSERT_EQ(WriteFile("a:\\exact.bin", capacity), 0);
  EXPECT_EQ(dos_->FreeSpace('A').free_clusters, 0);
  // A folder takes a cluster: on a full disk md is refused as DOS refuses it.
  EXPECT_EQ(ErrorOf([&] { dos_->MakeDirectory("a:\\SUB"); }), doserr::kAccessDenied)
      << "a full disk took a folder";
  EXPECT_FALSE(dos_->Stat("a:\\SUB"));
  dos_->Delete("a:\\exact.bin");
  const dos::Handle handle = dos_->Create("a:\\over.bin");
  dos_->Write(handle, std::string(capacity - 10, 'x'));
  EXPECT_EQ(ErrorOf([&] { dos_->Write(handle, std::string(20, 'y')); }), doserr::kDiskFull);
  dos_->Close(handle);
  // What fitted was written: the diskette is exactly full.
  EXPECT_EQ(dos_->Stat("a:\\over.bin")->size, capacity);
}

TEST_P(DisketteDriveTest, RootDirectoryHoldsItsEntryLimitLabelIncluded) {
  Insert(DisketteType::k720K);  // 112 root entries, one taken by the label
  for (int i = 0; i < 111; ++i) ASSERT_EQ(WriteFile("a:\\F" + std::to_string(i), 0), 0) << i;
  EXPECT_EQ(WriteFile("a:\\LAST", 0), doserr::kAccessDenied);
  EXPECT_EQ(ErrorOf([&] { dos_->MakeDirectory("a:\\SUB"); }), doserr::kAccessDenied)
      << "a full root took a folder";
  dos_->Delete("a:\\F0");
  dos_->MakeDirectory("a:\\SUB");
  // Sub-folders have no such limit.
  for (int i = 0; i < 120; ++i) ASSERT_EQ(WriteFile("a:\\SUB\\G" + std::to_string(i), 0), 0);
}

TEST_P(DisketteDriveTest, NewNamesAreUpperCaseEightThree) {
  Insert(DisketteType::k1440K);
  ASSERT_EQ(WriteFile("a:\\longname.text", 3), 0);
  ASSERT_EQ(WriteFile("a:data1221.lzh", 3), 0);
  std::vector<std::string> names;
  for (const auto& entry : dos_->Find("a:\\*.*", 0)) names.push_back(entry.long_name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DATA1221.LZH", "LONGNAME.TEX"}));
  EXPECT_EQ(WriteFile("a:\\with blank.txt", 1), doserr::kAccessDenied);
  EXPECT_EQ(dos_->VolumeLabel('A'), "DISK");
}

TEST_P(DisketteDriveTest, AnEmptyDriveIsNotReadyAndAsksTheHandler) {
  std::vector<char> asked;
  EXPECT_EQ(ErrorOf([&] { dos_->Open("a:\\x.txt", Access::kRead); }), doserr::kNotReady);
  dos_->SetCriticalErrorHandler([&](char letter, bool) {
    asked.push_back(letter);
    if (asked.size() == 2) Insert(DisketteType::k1440K);  // a hand puts the diskette in
    return CriticalAnswer::kRetry;
  });
  EXPECT_EQ(dos_->FreeSpace('A').free_clusters, 2847);
  EXPECT_EQ(asked, (std::vector<char>{'A', 'A'}));
  box_.Eject();
  dos_->SetCriticalErrorHandler([](char, bool) { return CriticalAnswer::kAbort; });
  EXPECT_THROW(dos_->FreeSpace('A'), dos::AbortProgram);
}

TEST_P(DisketteDriveTest, AFileAndItsCleanUpsStayOnTheDisketteTheyWereMadeOn) {
  Insert(DisketteType::k1440K, "SECOND");
  ASSERT_EQ(WriteFile("a:\\file.txt", 5), 0);
  Insert(DisketteType::k1440K, "FIRST");
  const dos::Handle handle = dos_->Create("a:\\file.txt");
  dos_->Write(handle, std::string_view("part"));
  const dos::FileOrigin origin = dos_->OriginOf(handle);
  EXPECT_EQ(origin.path, "A:\\FILE.TXT");
  EXPECT_EQ(origin.volume, "FIRST");
  box_.Insert("SECOND");

  std::vector<std::optional<std::string>> awaited;
  dos_->SetCriticalErrorHandler([&](char letter, bool writing) {
    EXPECT_TRUE(writing);
    awaited.push_back(dos_->AwaitedVolume(letter));
    return CriticalAnswer::kFail;
  });
  EXPECT_EQ(ErrorOf([&] { dos_->Write(handle, std::string_view("more")); }), doserr::kNotReady);
  EXPECT_EQ(ErrorOf([&] { dos_->Close(handle); }), doserr::kNotReady)
      << "no stamp on a diskette that is out";
  EXPECT_EQ(ErrorOf([&] { dos_->DeleteOrigin(origin); }), doserr::kNotReady);
  EXPECT_EQ(ErrorOf([&] { dos_->RenameOrigin(origin, "a:\\x.txt", true); }), doserr::kNotReady);
  EXPECT_EQ(awaited, (std::vector<std::optional<std::string>>(4, "FIRST")));
  EXPECT_FALSE(dos_->AwaitedVolume('A'));
  EXPECT_EQ(SizeOn("SECOND", "FILE.TXT"), 5u) << "the other diskette is untouched";
  EXPECT_EQ(SizeOn("FIRST", "FILE.TXT"), 4u);
  EXPECT_TRUE(dos_->Stat("a:\\file.txt"));
  EXPECT_FALSE(dos_->Stat("a:\\x.txt"));

  // The hand puts the first diskette back: the clean-up goes on there.
  dos_->SetCriticalErrorHandler([&](char, bool) {
    box_.Insert("FIRST");
    return CriticalAnswer::kRetry;
  });
  dos_->DeleteOrigin(origin);
  EXPECT_FALSE(SizeOn("FIRST", "FILE.TXT"));
  EXPECT_EQ(SizeOn("SECOND", "FILE.TXT"), 5u);
}

TEST_P(DisketteDriveTest, AWriteGoesOnWhenItsDisketteIsPutBack) {
  Insert(DisketteType::k1440K, "SECOND");
  Insert(DisketteType::k1440K, "FIRST");
  const dos::Handle handle = dos_->Create("a:\\file.txt");
  dos_->Write(handle, std::string_view("one,"));
  box_.Insert("SECOND");
  dos_->SetCriticalErrorHandler([&](char, bool) {
    box_.Insert("FIRST");
    return CriticalAnswer::kRetry;
  });
  dos_->Write(handle, std::string_view("two"));
  dos_->Close(handle);
  EXPECT_EQ(SizeOn("FIRST", "FILE.TXT"), 7u);
  EXPECT_FALSE(SizeOn("SECOND", "FILE.TXT"));
}

// A file opened on one diskette, another diskette with a file of the same name put in: no
// read, seek or re-open of it ever reads the other diskette.
TEST_P(DisketteDriveTest, ReadsSeeksAndReopensStayOnTheDisketteTheFileWasOpenedOn) {
  Insert(DisketteType::k1440K, "SECOND");
  ASSERT_EQ(WriteFile("a:\\file.txt", 8), 0);  // "xxxxxxxx"
  Insert(DisketteType::k1440K, "FIRST");
  const dos::Handle made = dos_->Create("a:\\file.txt");
  dos_->Write(made, std::string_view("01234567"));
  dos_->Close(made);
  const dos::Handle handle = dos_->Open("a:\\file.txt", Access::kRead);
  const dos::FileOrigin origin = dos_->OriginOf(handle);
  char two[2];
  ASSERT_EQ(dos_->Read(handle, two), 2u);
  box_.Insert("SECOND");

  std::vector<std::optional<std::string>> awaited;
  dos_->SetCriticalErrorHandler([&](char letter, bool writing) {
    EXPECT_FALSE(writing);
    awaited.push_back(dos_->AwaitedVolume(letter));
    return CriticalAnswer::kFail;
  });
  const std::function<void()> calls[] = {
      [&] { dos_->Read(handle, two); },
      [&] { dos_->Seek(handle, 4, SEEK_SET); },
      [&] { dos_->Reopen(origin, Access::kRead); },
  };
  for (const auto& call : calls)
    EXPECT_EQ(ErrorOf(call), doserr::kNotReady) << "a call went to the other diskette";
  EXPECT_EQ(awaited, (std::vector<std::optional<std::string>>(3, "FIRST")));

  // Put back at the question, the file goes on where it was, and a re-open reads it afresh.
  dos_->SetCriticalErrorHandler([&](char, bool) {
    box_.Insert("FIRST");
    return CriticalAnswer::kRetry;
  });
  ASSERT_EQ(dos_->Read(handle, two), 2u);
  EXPECT_EQ(std::string(two, 2), "23");
  box_.Insert("SECOND");
  const dos::Handle again = dos_->Reopen(origin, Access::kRead);
  char all[8];
  ASSERT_EQ(dos_->Read(again, all), 8u);
  EXPECT_EQ(std::string(all, 8), "01234567");
  box_.Insert("SECOND");
  EXPECT_EQ(dos_->Seek(handle, 6, SEEK_SET), 6u);
  EXPECT_EQ(dos_->Read(handle, two), 2u);
  EXPECT_EQ(std::string(two, 2), "67");
  dos_->Close(again);
  dos_->Close(handle);

  // A re-open finds only that very file: not another one given its name since.
  dos_->Delete("a:\\file.txt");
  ASSERT_EQ(WriteFile("a:\\file.txt", 3), 0);
  EXPECT_EQ(ErrorOf([&] { dos_->Reopen(origin, Access::kRead); }), doserr::kFileNotFound)
      << "another file was opened";
}

// A question handed over from another thread names the diskette that thread's call wants and
// the fault it met, and only while it is asked.
TEST_P(DisketteDriveTest, AQuestionAskedForAnotherCallNamesItsDisketteAndItsFault) {
  std::optional<std::string> named, fault;
  dos_->SetCriticalErrorHandler([&](char letter, bool) {
    named = dos_->AwaitedVolume(letter);
    fault = dos_->MediumFaultText(letter);
    return CriticalAnswer::kFail;
  });
  EXPECT_EQ(dos_->AskCritical('A', false, std::string("MONDAY"), std::nullopt),
            CriticalAnswer::kFail);
  EXPECT_EQ(named, "MONDAY");
  EXPECT_FALSE(fault);
  EXPECT_EQ(dos_->AskCritical('A', true, std::nullopt, std::string("Write protect error")),
            CriticalAnswer::kFail);
  EXPECT_FALSE(named);
  EXPECT_EQ(fault, "Write protect error");
  EXPECT_FALSE(dos_->AwaitedVolume('A'));
  EXPECT_FALSE(dos_->MediumFaultText('A'));
}

// A FAT diskette holds a file's time to two seconds: what is written there gets that time, on
// the host as well, whichever call gave it; a hard disk keeps the second.
TEST_P(DisketteDriveTest, FilesOnADisketteGetTheTimeItCanHold) {
  Insert(DisketteType::k1440K);
  now_ = DateTime{2026, 12, 21, 9, 0, 1};
  const std::int64_t even = dos::UnixFromLocal(DateTime{2026, 12, 21, 9, 0, 0});
  const auto host_time = [](const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return static_cast<std::int64_t>(info.st_mtime);
  };
  for (const char* drive : {"a:", "c:"}) {
    SCOPED_TRACE(drive);
    const bool diskette = drive[0] == 'a';
    // The diskette's own record of the time, whichever store holds it; C:'s on the host.
    const auto time_of = [&](const std::string& name) {
      return diskette ? dos_->Stat(std::string(drive) + "\\" + name)->unix_time
                      : host_time(temp_.path() / "C" / name);
    };
    ASSERT_EQ(WriteFile(std::string(drive) + "\\closed.txt", 4), 0);
    EXPECT_EQ(time_of("closed.txt"), diskette ? even : even + 1);
    ASSERT_EQ(WriteFile(std::string(drive) + "\\given.txt", 4), 0);
    dos_->SetUnixTime(std::string(drive) + "\\given.txt", even + 3);
    EXPECT_EQ(time_of("given.txt"), diskette ? even + 2 : even + 3);
  }
}

// Temporary files and folders marked by a run that was killed are removed when the next run
// starts, from the journal: the marked objects only, never a file that has their name now, and
// one on a diskette that is out of the drive stays marked until the machine sees it back.
TEST_P(DisketteDriveTest, MarkedTemporariesOutliveAKillAndOnlyTheyAreRemoved) {
  Insert(DisketteType::k1440K, "FIRST");
  const fs::path journal = temp_.path() / "temporaries";
  const auto machine = [&] {
    std::map<char, std::unique_ptr<dos::Drive>> drives;
    drives['A'] = MakeBoxDrive(box_);
    drives['C'] = dos::MakeFolderDrive(temp_.path() / "C", false);
    return dos::MakeHostDos(
        std::move(drives), [this] { return now_; }, journal);
  };
  {
    auto killed = machine();
    killed->MakeDirectory("c:\\LH1.TMP");
    const auto mark = [&](const std::string& path) {
      const dos::Handle handle = killed->Create(path);
      killed->MarkTemporary(killed->OriginOf(handle));
      killed->Close(handle);
    };
    mark("c:\\LH1.TMP\\PART");
    killed->MarkTemporary(killed->OriginOfPath("c:\\LH1.TMP"));
    mark("c:\\LH2.TMP");
    mark("a:\\PIECE.L01");
    mark("c:\\KEPT.TXT");
    killed->UnmarkTemporary(killed->OriginOfPath("c:\\KEPT.TXT"));
    mark("c:\\TAKEN.TXT");
    killed->Delete("c:\\TAKEN.TXT");
  }                                             // killed: nothing removed
  ASSERT_EQ(WriteFile("c:\\TAKEN.TXT", 3), 0);  // a user's file under a marked name
  Insert(DisketteType::k1440K, "SECOND");
  auto next = machine();
  EXPECT_FALSE(fs::exists(temp_.path() / "C" / "LH1.TMP")) << "a folder goes whole";
  EXPECT_FALSE(fs::exists(temp_.path() / "C" / "LH2.TMP"));
  EXPECT_TRUE(fs::exists(temp_.path() / "C" / "KEPT.TXT"));
  EXPECT_TRUE(fs::exists(temp_.path() / "C" / "TAKEN.TXT"));
  next->RemoveTemporaries();
  EXPECT_TRUE(SizeOn("FIRST", "PIECE.L01")) << "asked for nothing";
  box_.Insert("FIRST");
  EXPECT_FALSE(next->Stat("a:\\PIECE.L01")) << "gone the moment its diskette is seen";
  EXPECT_FALSE(SizeOn("FIRST", "PIECE.L01"));
  EXPECT_EQ(platform::testing::ReadHostFile(journal).find("PIECE.L01"), std::string::npos);
}

TEST_P(DisketteDriveTest, ACleanUpLeavesAFileThatTookTheNameMeanwhile) {
  Insert(DisketteType::k1440K, "FIRST");
  const dos::Handle handle = dos_->Create("a:\\file.txt");
  const dos::FileOrigin origin = dos_->OriginOf(handle);
  dos_->Close(handle);
  dos_->Delete("a:\\file.txt");
  ASSERT_EQ(WriteFile("a:\\file.txt", 7), 0);
  dos_->DeleteOrigin(origin);
  EXPECT_EQ(SizeOn("FIRST", "FILE.TXT"), 7u);
  EXPECT_THROW(dos_->RenameOrigin(origin, "a:\\y.txt", false), DosError);
}

INSTANTIATE_TEST_SUITE_P(Stores, DisketteDriveTest,
                         ::testing::Values(BoxStore::kImages, BoxStore::kFolders),
                         [](const auto& info) {
                           return info.param == BoxStore::kImages ? "Images" : "Folders";
                         });

}  // namespace
}  // namespace platform::diskette
