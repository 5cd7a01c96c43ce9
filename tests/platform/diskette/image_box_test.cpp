// SPDX-License-Identifier: MIT
// The box of FAT12 images: the diskettes other systems read and write, through the DOS services
// and through mtools and dosfstools as peers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <random>

#include "platform/block/faulty_device.h"
#include "platform/block/image_file_device.h"
#include "platform/block/image_lock.h"
#include "platform/diskette/diskette_box.h"
#include "platform/diskette/image_diskette.h"
#include "platform/dos/fat_drive.h"
#include "platform/dos/host_dos.h"
#include "platform/dos/host_time.h"
#include "tests/platform/block/image_holder.h"
#include "tests/platform/block/lent_device.h"
#include "tests/platform/block/small_file_system.h"
#include "tests/platform/diskette/diskette_files.h"
#include "tests/platform/diskette/peer_tools.h"
#include "tests/support/error_of.h"
#include "tests/support/host_files.h"

namespace platform::diskette {
namespace {

namespace fs = std::filesystem;
constexpr auto* ErrorOf = &testing::ErrorOf<DosError>;
using dos::Access;
using dos::CriticalAnswer;
using testing::ReadHostFile;
using testing::RunPeer;

const DateTime kNow{2026, 12, 21, 9, 0, 0};

std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool FsckClean(const fs::path& image) {
  const auto ran = RunPeer("fsck.fat -n " + Quoted(image));
  EXPECT_EQ(ran.status, 0) << ran.output;
  return ran.status == 0;
}

class ImageBoxTest : public ::testing::Test {
 protected:
  ImageBoxTest() : box_(temp_.path() / "A") {
    fs::create_directories(temp_.path() / "C");
    box_.CreateDefaults();
    std::map<char, std::unique_ptr<dos::Drive>> drives;
    drives['A'] = MakeBoxDrive(box_);
    drives['C'] = dos::MakeFolderDrive(temp_.path() / "C", false);
    dos_ = dos::MakeHostDos(std::move(drives), [] { return kNow; });
    dos_->SetCriticalErrorHandler([this](char, bool) {
      asked_.push_back(dos_->AwaitedVolume('A').value_or("-") + "/" +
                       dos_->MediumFaultText('A').value_or("-"));
      return CriticalAnswer::kFail;
    });
  }

  fs::path Image(const std::string& label) const { return *box_.ImageOf(label); }

  void Put(const std::string& path, const std::string& bytes,
           std::optional<dos::FileStamp> stamp = std::nullopt) {
    const dos::Handle handle = dos_->Create(path);
    dos_->Write(handle, bytes);
    if (stamp) dos_->SetStamp(handle, *stamp);
    dos_->Close(handle);
  }

  std::string Get(const std::string& path) {
    const dos::Handle handle = dos_->Open(path, Access::kRead);
    std::string bytes(1 << 20, '\0');
    bytes.resize(dos_->Read(handle, bytes));
    dos_->Close(handle);
    return bytes;
  }

  // A file of the image read out by mcopy, keeping its time.
  std::optional<std::string> Mcopied(const std::string& label, const std::string& name,
                                     fs::file_time_type* time = nullptr) {
    const fs::path out = temp_.path() / "mcopied";
    fs::remove(out);
    const auto ran =
        RunPeer("mcopy -m -n -i " + Quoted(Image(label)) + " '::" + name + "' " + Quoted(out));
    if (ran.status != 0) {
      ADD_FAILURE() << ran.output;
      return std::nullopt;
    }
    if (time) *time = fs::last_write_time(out);
    return ReadHostFile(out);
  }

  testing::TempFolder temp_;
  DisketteBox box_;
  std::unique_ptr<dos::Dos> dos_;
  std::vector<std::string> asked_;
};

TEST_F(ImageBoxTest, EveryKindHasTheFreeBytesDosGivesAFreshDiskette) {
  REQUIRE_PEER("minfo");
  const std::pair<DisketteType, long long> kinds[] = {
      {DisketteType::k160K, 160256},   {DisketteType::k180K, 179712},
      {DisketteType::k320K, 322560},   {DisketteType::k360K, 362496},
      {DisketteType::k720K, 730112},   {DisketteType::k1200K, 1213952},
      {DisketteType::k1440K, 1457664}, {DisketteType::k2880K, 2931712},
  };
  for (const auto& [type, free_bytes] : kinds) {
    std::string label = "KIND";
    for (char c : fat::KindOf(type).name)
      if (c != '.') label += c;
    SCOPED_TRACE(label);
    box_.Create(label, type);
    box_.Insert(label);
    const dos::DiskFree free = dos_->FreeSpace('A');
    EXPECT_EQ(static_cast<long long>(free.free_clusters) * free.sectors_per_cluster *
                  free.bytes_per_sector,
              free_bytes);
    EXPECT_EQ(dos_->VolumeLabel('A'), label);
    const auto listed = RunPeer("mdir -i " + Quoted(Image(label)) + " ::");
    const std::size_t end = listed.output.find("bytes free");
    const std::size_t start = listed.output.rfind('\n', end) + 1;
    std::string digits;
    for (char c : listed.output.substr(start, end - start))
      if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    EXPECT_EQ(digits, std::to_string(free_bytes)) << listed.output;
    FsckClean(Image(label));
    const auto listing = box_.List();
    const auto info = std::find_if(listing.begin(), listing.end(),
                                   [&](const DisketteInfo& i) { return i.label == label; });
    ASSERT_NE(info, listing.end());
    EXPECT_EQ(info->type, type);
  }
}

TEST_F(ImageBoxTest, WhatTheMachineWritesMcopyReadsBackByteAndTimeExact) {
  REQUIRE_PEER("mcopy");
  box_.Insert("MONDAY");
  const std::string data = Noise(70000, 1);
  const dos::FileStamp stamp = dos::PackStamp(DateTime{2026, 11, 2, 13, 45, 22});
  dos_->MakeDirectory("a:\\data");
  Put("a:\\data\\piece.l01", data, stamp);
  Put("a:quelmarc.dat", "a:,ASK\r\n");
  fs::file_time_type time;
  EXPECT_EQ(Mcopied("MONDAY", "DATA/PIECE.L01", &time), data);
  EXPECT_EQ(std::chrono::file_clock::to_sys(time).time_since_epoch() / std::chrono::seconds(1),
            dos::UnixOfStamp(stamp));
  EXPECT_EQ(Mcopied("MONDAY", "QUELMARC.DAT"), "a:,ASK\r\n");
  FsckClean(Image("MONDAY"));
}

TEST_F(ImageBoxTest, WhatMcopyWritesTheMachineListsReadsAndDeletes) {
  REQUIRE_PEER("mcopy");
  box_.Insert("TUESDAY");
  ASSERT_TRUE(dos_->Find("a:*.*", 0).empty());  // the diskette is looked at before mcopy runs
  testing::WriteHostFile(temp_.path() / "Long file name.txt", "long one");
  testing::WriteHostFile(temp_.path() / "short.txt", "short one");
  for (const char* name : {"Long file name.txt", "short.txt"})
    ASSERT_EQ(
        RunPeer("mcopy -i " + Quoted(Image("TUESDAY")) + " " + Quoted(temp_.path() / name) + " ::")
            .status,
        0);
  std::vector<std::string> names;
  for (const auto& entry : dos_->Find("a:\\*.*", 0)) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"LONGFI~1.TXT", "SHORT.TXT"}));
  EXPECT_EQ(Get("a:\\longfi~1.txt"), "long one");
  EXPECT_EQ(Get("a:\\short.txt"), "short one");
  dos_->Delete("a:\\longfi~1.txt");
  dos_->Delete("a:\\short.txt");
  EXPECT_TRUE(dos_->Find("a:\\*.*", 0).empty());
  FsckClean(Image("TUESDAY"));
  EXPECT_EQ(RunPeer("mdir -i " + Quoted(Image("TUESDAY")) + " ::").output.find("Long"),
            std::string::npos);
}

TEST_F(ImageBoxTest, AnImageChangedByAnotherProgramIsAnotherDiskette) {
  REQUIRE_PEER("mcopy");
  box_.Insert("MONDAY");
  const dos::Handle handle = dos_->Create("a:\\open.bin");
  dos_->Write(handle, Noise(3000, 2));
  testing::WriteHostFile(temp_.path() / "other.txt", "from mtools");
  ASSERT_EQ(RunPeer("mcopy -i " + Quoted(Image("MONDAY")) + " " +
                    Quoted(temp_.path() / "other.txt") + " ::")
                .status,
            0);
  // The open file's diskette is asked for back, never written over what mcopy wrote.
  EXPECT_EQ(ErrorOf([&] { dos_->Write(handle, Noise(3000, 3)); }), doserr::kNotReady)
      << "wrote onto a changed image";
  EXPECT_EQ(asked_, (std::vector<std::string>{"MONDAY/-"}));
  EXPECT_THROW(dos_->Close(handle), DosError);
  EXPECT_EQ(Get("a:\\other.txt"), "from mtools");
  FsckClean(Image("MONDAY"));
}

// A write-protected image (its permission bits allow no write) is kept by every writer of the
// box and of the machine, with its bytes, its inode and its bits: each is refused with the
// fault a write-protected diskette gives.
TEST_F(ImageBoxTest, EveryWriterKeepsAWriteProtectedImage) {
  box_.Insert("MONDAY");
  Put("a:\\kept.txt", "kept");
  const fs::path image = Image("MONDAY");
  const fs::perms protect = fs::perms::owner_read | fs::perms::group_read;
  fs::permissions(image, protect);
  const std::string bytes = ReadHostFile(image);
  const auto inode = [&] {
    struct stat now;
    return stat(image.c_str(), &now) == 0 ? now.st_ino : 0;
  };
  const ino_t before = inode();
  // What a writer was told: its refusal's words and the critical questions asked.
  const auto told = [&](const std::function<void()>& write) {
    asked_.clear();
    std::string words = "nothing";
    try {
      write();
    } catch (const std::exception& error) {
      words = error.what();
    }
    for (const std::string& question : asked_) words += "; " + question;
    return words;
  };
  const struct {
    const char* writer;
    std::function<void()> write;
  } kWriters[] = {
      {"format", [&] { box_.Format(DisketteType::k1440K, 7, {}); }},
      {"label", [&] { box_.Relabel("OTHER"); }},
      {"copy", [&] { Put("a:\\new.txt", "new"); }},
      {"export", [&] { box_.Export("TUESDAY", image); }},
  };
  for (const auto& writer : kWriters) {
    const std::string words = told(writer.write);
    EXPECT_NE(words.find("Write protect error"), std::string::npos)
        << writer.writer << ": " << words;
    EXPECT_EQ(ReadHostFile(image), bytes) << writer.writer;
    EXPECT_EQ(inode(), before) << writer.writer;
    EXPECT_EQ(fs::status(image).permissions(), protect) << writer.writer;
  }
  EXPECT_EQ(Get("a:\\kept.txt"), "kept");
}

// The machine's drive holds the image in it, and lets go of it once it is out of the drive; an
// image another program holds (an emulator's drive) is refused by every writer of the box with
// words that say so, and is a drive that is not ready for the machine: nothing of it is written.
TEST_F(ImageBoxTest, EveryWriterLeavesAnImageAnotherProgramHolds) {
  using block::testing::ImageHolder;
  box_.Insert("MONDAY");
  Put("a:\\kept.txt", "kept");
  EXPECT_FALSE(ImageHolder(Image("MONDAY"), true).Locked()) << "held while in the drive";
  box_.Relabel("MONDAY");  // a writer of the machine itself shares the drive's lock
  box_.Eject();
  EXPECT_EQ(ErrorOf([&] { dos_->Stat("a:\\kept.txt"); }), doserr::kNotReady);
  EXPECT_TRUE(ImageHolder(Image("MONDAY"), true).Locked()) << "let go of once out";

  box_.Insert("MONDAY");
  const fs::path copy = temp_.path() / "tuesday.img";
  box_.Export("TUESDAY", copy);
  const std::vector<fs::path> held = {Image("MONDAY"), Image("TUESDAY"), copy};
  std::vector<std::string> bytes;
  std::vector<std::unique_ptr<ImageHolder>> emulators;
  for (const fs::path& image : held) {
    bytes.push_back(ReadHostFile(image));
    emulators.push_back(std::make_unique<ImageHolder>(image, true));
    ASSERT_TRUE(emulators.back()->Locked()) << image;
  }
  const struct {
    const char* writer;
    std::function<void()> write;
    std::string told;
  } kWriters[] = {
      {"format", [&] { box_.Format(DisketteType::k1440K, 7, {}); },
       std::string(block::kImageInUse)},
      {"label", [&] { box_.Relabel("OTHER"); }, std::string(block::kImageInUse)},
      {"import", [&] { box_.Import(copy); }, std::string(block::kImageInUse)},
      {"export", [&] { box_.Export("MONDAY", copy); }, std::string(block::kImageInUse)},
      {"copy", [&] { Put("a:\\new.txt", "new"); }, "Drive not ready"},
  };
  for (const auto& writer : kWriters) {
    asked_.clear();
    std::string words = "nothing";
    try {
      writer.write();
    } catch (const std::exception& error) {
      words = error.what();
    }
    EXPECT_NE(words.find(writer.told), std::string::npos) << writer.writer << ": " << words;
    for (std::size_t k = 0; k < held.size(); ++k)
      EXPECT_EQ(ReadHostFile(held[k]), bytes[k]) << writer.writer << " " << held[k];
  }
  EXPECT_EQ(asked_, (std::vector<std::string>{"-/-"})) << "one question, of a drive not ready";
  emulators.clear();
  Put("a:\\new.txt", "new");
  EXPECT_EQ(Get("a:\\kept.txt"), "kept");
}

// A diskette whose image is a link to a file elsewhere is formatted through the link.
TEST_F(ImageBoxTest, FormatWritesThroughALinkedImage) {
  const fs::path image = Image("MONDAY");
  const fs::path elsewhere = temp_.path() / "elsewhere.img";
  fs::rename(image, elsewhere);
  fs::create_symlink(elsewhere, image);
  box_.Insert("MONDAY");
  box_.Format(DisketteType::k720K, 7, {});
  EXPECT_TRUE(fs::is_symlink(image));
  EXPECT_EQ(fs::file_size(elsewhere), 1440u * 512);
  EXPECT_EQ(ReadImage(image)->type, DisketteType::k720K);
}

// DOSBox, run without a screen, mounts the image the machine wrote and reads it with its own
// FAT code.
TEST_F(ImageBoxTest, ADosEmulatorReadsTheDisketteTheMachineWrote) {
  REQUIRE_PEER("dosbox");
  box_.Insert("FRIDAY");
  dos_->MakeDirectory("a:\\sub");
  Put("a:\\sub\\note.txt", "written by the machine\r\n");
  const fs::path c = temp_.path() / "dosbox-c";
  fs::create_directories(c);
  const auto ran = RunPeer("cd " + Quoted(temp_.path()) +
                           " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox "
                           "-noconsole -c 'mount c " +
                           c.string() + "' -c 'imgmount a " + Image("FRIDAY").string() +
                           " -t floppy' -c 'type a:\\sub\\note.txt > c:\\note.txt' "
                           "-c 'dir a: > c:\\dir.txt' -c exit");
  if (!fs::exists(c / "DIR.TXT")) GTEST_SKIP() << "dosbox does not run here: " << ran.output;
  EXPECT_EQ(ReadHostFile(c / "NOTE.TXT"), "written by the machine\r\n");
  EXPECT_NE(ReadHostFile(c / "DIR.TXT").find("SUB"), std::string::npos);
}

TEST_F(ImageBoxTest, ABoxOfFoldersIsConvertedOnceWithNothingLost) {
  REQUIRE_PEER("mcopy");
  const fs::path folder = temp_.path() / "old";
  {
    DisketteBox old(folder, BoxStore::kFolders);
    old.Create("WEEKLY", DisketteType::k720K);
    old.Create("SPARE", DisketteType::k360K);
    old.Insert("WEEKLY");
  }
  const fs::path files = folder / "WEEKLY" / "files";
  const std::string data = Noise(100000, 4);
  testing::WriteHostFile(files / "DATA1221.LZH", data);
  testing::WriteHostFile(files / "SUB" / "NOTE.TXT", "note");
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 40);
  fs::last_write_time(files / "DATA1221.LZH", when);
  const std::string ini = ReadHostFile(folder / "WEEKLY" / "diskette.ini");
  const std::uint32_t serial =
      static_cast<std::uint32_t>(std::stoul(ini.substr(ini.find("serial=") + 7)));

  DisketteBox box(folder);
  const auto notice = box.CreateDefaults();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find("disk images now (SPARE WEEKLY)"), std::string::npos) << *notice;
  EXPECT_FALSE(box.CreateDefaults());  // once
  const auto listing = box.List();
  ASSERT_EQ(listing.size(), 2u);
  EXPECT_EQ(box.Inserted(), "WEEKLY");
  const auto facts = ReadImage(*box.ImageOf("WEEKLY"));
  ASSERT_TRUE(facts) << facts.refusal();
  EXPECT_EQ(facts->serial, serial);
  EXPECT_EQ(facts->type, DisketteType::k720K);
  EXPECT_EQ(facts->label, "WEEKLY");
  const fs::path out = temp_.path() / "out.lzh";
  ASSERT_EQ(
      RunPeer("mcopy -m -i " + Quoted(*box.ImageOf("WEEKLY")) + " ::DATA1221.LZH " + Quoted(out))
          .status,
      0);
  EXPECT_EQ(ReadHostFile(out), data);
  EXPECT_LE(std::chrono::abs(fs::last_write_time(out) - when), std::chrono::seconds(2));
  EXPECT_TRUE(fs::exists(folder / "converted" / "WEEKLY" / "files" / "SUB" / "NOTE.TXT"));
  FsckClean(*box.ImageOf("WEEKLY"));
}

TEST_F(ImageBoxTest, ADamagedImageIsNamedAndNeverWrittenOver) {
  const fs::path image = Image("WEDNESDAY");
  std::string bytes = ReadHostFile(image);
  bytes[0x0B] = 3;  // 768 bytes per sector: no diskette's boot sector
  testing::WriteHostFile(image, bytes);
  const auto listing = box_.List();
  const auto info = std::find_if(listing.begin(), listing.end(),
                                 [](const DisketteInfo& i) { return i.label == "WEDNESDAY"; });
  ASSERT_NE(info, listing.end());
  EXPECT_FALSE(info->type);
  EXPECT_FALSE(info->problem.empty());
  try {
    box_.Insert("WEDNESDAY");
    ADD_FAILURE() << "a damaged diskette went into the drive";
  } catch (const BoxError& error) {
    EXPECT_NE(std::string(error.what()).find("damaged"), std::string::npos) << error.what();
  }
  EXPECT_EQ(ReadHostFile(image), bytes);
}

// A diskette.ini written on DOS (CR LF) with a label typed on the host (UTF-8) converts: the
// CR is no part of a value, and the label takes '_' for what it may not hold, and says so.
TEST_F(ImageBoxTest, AnOldLabelBeyondWhatALabelTakesConvertsWithUnderscores) {
  const fs::path folder = temp_.path() / "old";
  {
    DisketteBox old(folder, BoxStore::kFolders);
    old.Create("CAFE", DisketteType::k720K);
  }
  testing::WriteHostFile(folder / "CAFE" / "diskette.ini",
                         "type=720K\r\nlabel=Caf\xC3\xA9 1\r\nserial=7\r\n");
  DisketteBox box(folder);
  const auto notice = box.CreateDefaults();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find("'Caf\xC3\xA9 1' is CAF_ 1 now"), std::string::npos) << *notice;
  const auto image = box.ImageOf("CAF_ 1");
  ASSERT_TRUE(image);
  const auto facts = ReadImage(*image);
  ASSERT_TRUE(facts) << facts.refusal();
  EXPECT_EQ(facts->type, DisketteType::k720K);
  EXPECT_EQ(facts->serial, 7u);
  EXPECT_EQ(facts->label, "CAF_ 1");
}

TEST_F(ImageBoxTest, AnImportedImageIsCheckedFirstAndExportGivesItBack) {
  REQUIRE_PEER("mformat");
  const fs::path made = temp_.path() / "made.img";
  ASSERT_EQ(RunPeer("mformat -C -f 720 -v IMPORTED -i " + Quoted(made) + " ::").status, 0);
  box_.Import(made);
  const auto listing = box_.List();
  EXPECT_TRUE(std::any_of(listing.begin(), listing.end(), [](const DisketteInfo& info) {
    return info.label == "IMPORTED" && info.type == DisketteType::k720K;
  }));
  box_.Import(made);  // the blank IMPORTED in the box gives way: there is still one
  const fs::path zeros = temp_.path() / "zeros.img";
  testing::WriteHostFile(zeros, std::string(1474560, '\0'));
  EXPECT_THROW(box_.Import(zeros), BoxError);
  EXPECT_EQ(box_.List().size(), 8u);
  box_.Export("imported", temp_.path() / "back.img");
  EXPECT_EQ(ReadHostFile(temp_.path() / "back.img"), ReadHostFile(made));
}

TEST_F(ImageBoxTest, AnImportTakesTheBlankDisketteOfItsLabelButSparesOneWithFiles) {
  REQUIRE_PEER("mformat");
  const fs::path old_monday = temp_.path() / "monday.img";
  ASSERT_EQ(RunPeer("mformat -C -f 720 -v MONDAY -i " + Quoted(old_monday) + " ::").status, 0);
  box_.Insert("MONDAY");
  box_.Import(old_monday);  // the new machine's blank MONDAY makes room
  EXPECT_EQ(box_.List().size(), 7u);
  EXPECT_EQ(box_.List()[0].type, DisketteType::k720K);
  EXPECT_EQ(box_.Inserted(), "MONDAY");

  testing::DisketteFiles(box_, "MONDAY").Write("BACKUP.LZH", "data");
  EXPECT_THROW(box_.Import(old_monday), BoxError);
  EXPECT_EQ(testing::DisketteFiles(box_, "MONDAY").Read("BACKUP.LZH"), "data");
  box_.Import(old_monday, "OLD MONDAY");
  const auto listing = box_.List();
  ASSERT_EQ(listing.size(), 8u);
  EXPECT_EQ(listing.back().label, "OLD MONDAY");
  EXPECT_EQ(ReadImage(box_.folder() / listing.back().folder)->label, "OLD MONDAY");
  EXPECT_THROW(box_.Import(old_monday, "BAD*LABEL"), BoxError);
}

// An image file behind a device that fails on purpose.
struct FaultyImage {
  explicit FaultyImage(const fs::path& file) : image(file), faulty(image) {}
  block::ImageFileDevice image;
  block::FaultyDevice faulty;
};

// The DOS services with the image behind `device` as drive A.
std::unique_ptr<dos::Dos> DosOn(FaultyImage& device, const fs::path& file) {
  std::map<char, std::unique_ptr<dos::Drive>> drives;
  drives['A'] =
      dos::MakeFatDrive(std::make_unique<testing::LentDevice>(device.faulty), file.string());
  return dos::MakeHostDos(std::move(drives), [] { return kNow; });
}

TEST(ImageDrive, DeviceFaultsAskTheCriticalQuestionAndRetryOrFail) {
  testing::TempFolder temp;
  const fs::path file = temp.path() / "drive.img";
  ASSERT_EQ(WriteBlankImage(file, DisketteType::k720K, "FAULTS", 7, {}).refusal(), "");
  FaultyImage device(file);
  auto dos = DosOn(device, file);
  std::vector<std::string> asked;
  std::vector<CriticalAnswer> answers;
  dos->SetCriticalErrorHandler([&](char letter, bool writing) {
    asked.push_back(dos->MediumFaultText(letter).value_or("-") + (writing ? " writing" : ""));
    device.faulty.ClearFaults();
    device.faulty.SetReadOnly(false);
    const CriticalAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  // The first data sector of a 720K diskette: 1 + 2 * 3 + 7.
  device.faulty.FailWrites(14);
  answers = {CriticalAnswer::kRetry};
  const dos::Handle handle = dos->Create("a:\\one.bin");
  dos->Write(handle, std::string(1000, 'x'));
  dos->Close(handle);
  EXPECT_EQ(asked, (std::vector<std::string>{"General failure writing"}));

  device.faulty.SetReadOnly(true);
  answers = {CriticalAnswer::kFail};
  asked.clear();
  EXPECT_EQ(ErrorOf([&] { dos->Delete("a:\\one.bin"); }), doserr::kWriteProtect)
      << "deleted from a write-protected diskette";
  EXPECT_EQ(asked, (std::vector<std::string>{"Write protect error writing"}));
  EXPECT_TRUE(dos->Stat("a:\\one.bin"));

  // Failed, a fault keeps its own code: the caller is not told of an empty drive.
  device.faulty.FailWrites(14);
  answers = {CriticalAnswer::kFail};
  asked.clear();
  const dos::Handle again = dos->Open("a:\\one.bin", dos::Access::kWrite);
  EXPECT_EQ(ErrorOf([&] { dos->Write(again, std::string(1000, 'y')); }), doserr::kGeneralFailure);
  EXPECT_EQ(asked, (std::vector<std::string>{"General failure writing"}));
  dos->Close(again);
  EXPECT_EQ(RunPeer("fsck.fat -n " + file.string()).status, 0);
}

// A sparse image on a host file system that fills up: the write the host cannot store is the
// diskette's write fault, asked about as DOS asks and failed with its own code, never a full
// diskette (the diskette has room) or an empty drive.
TEST(ImageDrive, AFullHostFileSystemUnderTheImageIsAWriteFault) {
  testing::TempFolder temp;
  const fs::path made = temp.path() / "made.img";
  ASSERT_EQ(WriteBlankImage(made, DisketteType::k720K, "SPARSE", 7, {}).refusal(), "");
  block::testing::SmallFileSystem host(temp.path() / "small", 64);
  SKIP_WITHOUT_SMALL_FILE_SYSTEM(host);
  const fs::path file = temp.path() / "small" / "a.img";
  ASSERT_EQ(RunPeer("cp --sparse=always " + made.string() + " " + file.string()).status, 0);
  std::map<char, std::unique_ptr<dos::Drive>> drives;
  drives['A'] = dos::MakeFatDrive(std::make_unique<block::ImageFileDevice>(file), file.string());
  auto dos = dos::MakeHostDos(std::move(drives), [] { return kNow; });
  std::vector<std::string> asked;
  dos->SetCriticalErrorHandler([&](char letter, bool writing) {
    asked.push_back(dos->MediumFaultText(letter).value_or("-") + (writing ? " writing" : ""));
    return CriticalAnswer::kFail;
  });
  EXPECT_EQ(dos->FreeSpace('A').free_clusters, 713);
  const dos::Handle handle = dos->Create("a:\\big.bin");
  EXPECT_EQ(ErrorOf([&] { dos->Write(handle, std::string(200000, 'x')); }), doserr::kWriteFault);
  EXPECT_EQ(asked, (std::vector<std::string>{"Write fault error writing"}));
}

// Another program writes to the image between the machine's read of it and its next write
// (mtools takes no lock on an image file): the machine sees the change before it writes, takes
// it as another diskette, and writes nothing over the other program's file.
TEST(ImageDrive, AnotherProgramsWriteInTheMiddleOfAnAccessIsNeverWrittenOver) {
  testing::TempFolder temp;
  const fs::path file = temp.path() / "drive.img";
  ASSERT_EQ(WriteBlankImage(file, DisketteType::k720K, "OWN", 7, {}).refusal(), "");
  FaultyImage device(file);
  auto dos = DosOn(device, file);
  std::vector<std::string> asked;
  dos->SetCriticalErrorHandler([&](char letter, bool) {
    asked.push_back(dos->AwaitedVolume(letter).value_or("-"));
    return CriticalAnswer::kFail;
  });
  const dos::Handle handle = dos->Create("a:\\own.bin");
  dos->Write(handle, std::string(3000, 'x'));
  const std::string theirs = Noise(5000, 4);
  testing::WriteHostFile(temp.path() / "other" / "THEIRS.BIN", theirs);
  device.faulty.BeforeNextWrite([&] {
    EXPECT_EQ(CopyFolderIntoImage(temp.path() / "other", file).refusal(), "");
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));
  });
  EXPECT_EQ(ErrorOf([&] { dos->Write(handle, std::string(3000, 'y')); }), doserr::kNotReady);
  const std::string left = ReadHostFile(file);
  EXPECT_EQ(asked, (std::vector<std::string>{"OWN"})) << "the own diskette is asked for again";
  EXPECT_THROW(dos->Close(handle), DosError);
  EXPECT_TRUE(ReadHostFile(file) == left) << "written over the other program's work";
  EXPECT_EQ(RunPeer("fsck.fat -n " + file.string()).status, 0);
  const dos::Handle read = dos->Open("a:\\theirs.bin", Access::kRead);
  std::string back(8000, '\0');
  back.resize(dos->Read(read, back));
  EXPECT_EQ(back, theirs);
}

// Another program's change to a folder alone (an empty file made: no FAT sector moves) in the
// middle of an access is seen too: the folder's sectors the machine holds are compared before
// it writes, and its new entry never goes over the other program's.
TEST(ImageDrive, AnotherProgramsNewEntryInTheMiddleOfAnAccessIsNeverWrittenOver) {
  testing::TempFolder temp;
  const fs::path file = temp.path() / "drive.img";
  ASSERT_EQ(WriteBlankImage(file, DisketteType::k720K, "OWN", 7, {}).refusal(), "");
  FaultyImage device(file);
  auto dos = DosOn(device, file);
  dos->SetCriticalErrorHandler([&](char, bool) { return CriticalAnswer::kFail; });
  EXPECT_FALSE(dos->Stat("a:\\mine.txt"));
  testing::WriteHostFile(temp.path() / "other" / "THEIRS.TXT", "");
  device.faulty.BeforeNextWrite(
      [&] { EXPECT_EQ(CopyFolderIntoImage(temp.path() / "other", file).refusal(), ""); });
  EXPECT_EQ(ErrorOf([&] { dos->Close(dos->Create("a:\\mine.txt")); }), doserr::kNotReady);
  EXPECT_TRUE(dos->Stat("a:\\theirs.txt"));
  EXPECT_FALSE(dos->Stat("a:\\mine.txt"));
  EXPECT_EQ(RunPeer("fsck.fat -n " + file.string()).status, 0);
}

TEST(ImageDrive, AMissingImageIsADriveThatIsNotReady) {
  testing::TempFolder temp;
  const fs::path file = temp.path() / "later.img";
  std::map<char, std::unique_ptr<dos::Drive>> drives;
  drives['A'] = dos::MakeFatDrive(std::make_unique<block::ImageFileDevice>(file), file.string());
  auto dos = dos::MakeHostDos(std::move(drives), [] { return kNow; });
  int asked = 0;
  dos->SetCriticalErrorHandler([&](char, bool) {
    ++asked;
    return CriticalAnswer::kFail;
  });
  EXPECT_THROW(dos->FreeSpace('A'), DosError);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(WriteBlankImage(file, DisketteType::k1440K, "", 9, {}).refusal(), "");
  EXPECT_EQ(dos->FreeSpace('A').free_clusters, 2847);
  EXPECT_EQ(dos->SerialNumber('A'), 9u);
}

}  // namespace
}  // namespace platform::diskette
