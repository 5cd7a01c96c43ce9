// SPDX-License-Identifier: MIT
// The volume over a device that fails at chosen sectors: each fault reaches the handler, a
// retry finishes the operation, a failure leaves the disk as sound as it was.
#include "platform/block/faulty_device.h"

#include <gtest/gtest.h>

#include "tests/platform/fat/image_fixture.h"
#include "tests/platform/fat/peers.h"
#include "tests/support/error_of.h"

namespace platform::fat {
namespace {

using block::Fault;
using platform::testing::ReadHostFile;
constexpr auto* ErrorOf = &platform::testing::ErrorOf<FatError>;
using testing::Bytes;
using testing::FsckReport;
using testing::Image;

struct Asked {
  Fault fault;
  bool writing;
  friend bool operator==(const Asked&, const Asked&) = default;
};

class FaultyVolumeTest : public ::testing::Test {
 protected:
  FaultyVolumeTest()
      : image_(KindOf(DisketteType::k1440K)), faulty_(image_.device()), volume_(faulty_) {
    image_.WriteFile("KEEP.TXT", std::string(1000, 'k'));
    layout_ = image_.volume().layout();
  }

  // Answers every fault with `retry`, noting what was asked.
  void Answer(bool retry) {
    volume_.SetFaultHandler([this, retry](Fault fault, bool writing) {
      asked_.push_back({fault, writing});
      return retry;
    });
  }

  std::string ReadAll(std::string_view path) {
    const Entry entry = *volume_.Stat(path);
    std::vector<std::uint8_t> data(entry.size);
    volume_.Read(entry.ref, 0, data);
    return testing::Text(data);
  }

  // KEEP.TXT holds clusters 2 and 3: the next file's data begins at cluster 4.
  std::uint32_t NextDataSector() const { return layout_.DataStart() + 2; }

  Image image_;
  block::FaultyDevice faulty_;
  FatVolume volume_;
  Layout layout_;
  std::vector<Asked> asked_;
};

TEST_F(FaultyVolumeTest, AFailedDataWriteLeavesTheDiskAsItWas) {
  SKIP_WITHOUT_PEERS();
  Answer(false);
  const Entry keep = *volume_.Stat("KEEP.TXT");
  const std::uint64_t free_bytes = volume_.Free().FreeBytes();
  faulty_.FailWrites(NextDataSector());
  EXPECT_EQ(ErrorOf([&] { volume_.Write(keep.ref, 1000, Bytes(std::string(3000, 'x'))); }),
            Errc::kGeneralFailure);
  EXPECT_EQ(asked_, (std::vector<Asked>{{Fault::kGeneralFailure, true}}));
  EXPECT_EQ(ReadAll("KEEP.TXT"), std::string(1000, 'k'));
  EXPECT_EQ(volume_.Free().FreeBytes(), free_bytes);
  EXPECT_EQ(FsckReport(image_.file()), "");
}

TEST_F(FaultyVolumeTest, AFreshFileThatFailsToGrowKeepsWhatItHeld) {
  Answer(false);
  const Entry file = volume_.Create("NEW.BIN", 0, {}, false);
  volume_.Write(file.ref, 0, Bytes(std::string(600, 'a')), true);
  // As its chain grows its entry is written twice: emptied, then leading to the longer chain.
  faulty_.FailWrites(file.ref.sector, 1, 1);
  EXPECT_EQ(ErrorOf([&] { volume_.Write(file.ref, 600, Bytes(std::string(1000, 'b')), true); }),
            Errc::kGeneralFailure);
  EXPECT_EQ(ReadAll("NEW.BIN"), std::string(600, 'a'));
  volume_.Write(file.ref, 600, Bytes(std::string(1000, 'b')), true);
  EXPECT_EQ(ReadAll("NEW.BIN"), std::string(600, 'a') + std::string(1000, 'b'));
}

TEST_F(FaultyVolumeTest, RetriedFaultsOnEveryKindOfSectorFinishTheOperation) {
  SKIP_WITHOUT_PEERS();
  Answer(true);
  faulty_.FailWrites(layout_.FatStart(), 2);
  faulty_.FailWrites(layout_.FatStart() + layout_.sectors_per_fat);
  faulty_.FailWrites(layout_.RootStart());
  faulty_.FailWrites(NextDataSector() + 2);  // a short write within a run of sectors
  faulty_.FailReads(layout_.RootStart());
  const std::string text(5000, 'n');
  const Entry entry = volume_.Create("NEW.TXT", 0, {}, false);
  volume_.Write(entry.ref, 0, Bytes(text));
  EXPECT_EQ(faulty_.FaultsMet(), 6);
  EXPECT_EQ(asked_.size(), 6u);
  EXPECT_EQ(ReadAll("NEW.TXT"), text);
  EXPECT_EQ(FsckReport(image_.file()), "");
}

TEST_F(FaultyVolumeTest, AFailedReadIsAnErrorAndARetriedOneReadsTheData) {
  faulty_.FailReads(layout_.DataStart());
  Answer(false);
  EXPECT_EQ(ErrorOf([&] { ReadAll("KEEP.TXT"); }), Errc::kGeneralFailure);
  EXPECT_EQ(asked_, (std::vector<Asked>{{Fault::kGeneralFailure, false}}));
  faulty_.FailReads(layout_.DataStart());
  Answer(true);
  EXPECT_EQ(ReadAll("KEEP.TXT"), std::string(1000, 'k'));
}

TEST_F(FaultyVolumeTest, NoMediumIsNotReadyUntilItComesBack) {
  faulty_.TakeMediumAway();
  EXPECT_EQ(ErrorOf([&] { volume_.List(""); }), Errc::kNotReady);
  volume_.SetFaultHandler([&](Fault fault, bool writing) {
    asked_.push_back({fault, writing});
    faulty_.PutMediumBack();
    return true;
  });
  EXPECT_EQ(volume_.List("").size(), 1u);
  EXPECT_EQ(asked_, (std::vector<Asked>{{Fault::kNotReady, false}}));
}

TEST_F(FaultyVolumeTest, TheSameDisketteBackInTheMiddleOfAWriteLetsItFinish) {
  SKIP_WITHOUT_PEERS();
  faulty_.FailWrites(layout_.FatStart());
  volume_.SetFaultHandler([&](Fault fault, bool) {
    if (fault == Fault::kGeneralFailure)
      faulty_.TakeMediumAway();
    else
      faulty_.PutMediumBack();
    return true;
  });
  const Entry entry = volume_.Create("NEW.TXT", 0, {}, false);
  volume_.Write(entry.ref, 0, Bytes("new"));
  EXPECT_EQ(ReadAll("NEW.TXT"), "new");
  EXPECT_EQ(FsckReport(image_.file()), "");
}

TEST_F(FaultyVolumeTest, AnotherDisketteInTheMiddleOfAWriteIsNeverWritten) {
  Image other(KindOf(DisketteType::k1440K), "OTHER");
  const std::string other_bytes = ReadHostFile(other.file());
  faulty_.FailWrites(layout_.FatStart());
  volume_.SetFaultHandler([&](Fault, bool) {
    std::filesystem::copy_file(other.file(), image_.file() + ".new");
    std::filesystem::rename(image_.file() + ".new", image_.file());
    return true;
  });
  const Entry keep = *volume_.Stat("KEEP.TXT");
  EXPECT_EQ(ErrorOf([&] { volume_.Write(keep.ref, 1000, Bytes(std::string(3000, 'x'))); }),
            Errc::kWrongMedium);
  EXPECT_EQ(ReadHostFile(image_.file()), other_bytes);
  EXPECT_EQ(volume_.Label(), "OTHER");
}

TEST_F(FaultyVolumeTest, AWriteProtectedDisketteIsReadButNotWritten) {
  Answer(false);
  faulty_.SetReadOnly(true);
  const std::string before = ReadHostFile(image_.file());
  EXPECT_EQ(ErrorOf([&] { volume_.Create("NEW.TXT", 0, {}, false); }), Errc::kWriteProtect);
  EXPECT_EQ(asked_, (std::vector<Asked>{{Fault::kWriteProtect, true}}));
  EXPECT_EQ(ReadAll("KEEP.TXT"), std::string(1000, 'k'));
  EXPECT_EQ(ReadHostFile(image_.file()), before);
}

}  // namespace
}  // namespace platform::fat
