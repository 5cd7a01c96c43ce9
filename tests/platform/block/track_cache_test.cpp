// SPDX-License-Identifier: MIT
// The layers over a device: the track cache of a slow medium, and verified writes.
#include "platform/block/track_cache.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/block/faulty_device.h"
#include "platform/block/image_file_device.h"
#include "platform/block/verified_writes.h"
#include "platform/fat/diskette_kind.h"
#include "tests/support/host_files.h"

namespace platform::block {
namespace {

using platform::testing::ReadHostFile;
using platform::testing::TempFolder;

constexpr std::uint32_t kTrack = 18;  // a 1.44 MB diskette's

// A device over another that counts what reaches it, and is as slow as a floppy drive when
// told so.
class CountingDevice final : public BlockDevice {
 public:
  CountingDevice(BlockDevice& inner, bool slow) : inner_(inner), slow_(slow) {}
  Fault Probe() override { return inner_.Probe(); }
  std::uint64_t Generation() const override { return inner_.Generation(); }
  std::uint32_t SectorCount() const override { return inner_.SectorCount(); }
  bool ReadOnly() const override { return inner_.ReadOnly(); }
  bool Slow() const override { return slow_; }
  Fault Read(std::uint32_t first, std::span<std::uint8_t> out) override {
    reads.push_back({first, static_cast<std::uint32_t>(out.size() / kSectorBytes)});
    return inner_.Read(first, out);
  }
  Fault ReadBack(std::uint32_t first, std::span<std::uint8_t> out) override {
    read_backs.push_back({first, static_cast<std::uint32_t>(out.size() / kSectorBytes)});
    return inner_.ReadBack(first, out);
  }
  Fault Write(std::uint32_t first, std::span<const std::uint8_t> data) override {
    return inner_.Write(first, data);
  }
  Fault Flush() override { return inner_.Flush(); }

  struct Access {
    std::uint32_t first;
    std::uint32_t count;
    bool operator==(const Access&) const = default;
  };
  std::vector<Access> reads;
  std::vector<Access> read_backs;

 private:
  BlockDevice& inner_;
  bool slow_;
};

// Sector `s` holds bytes of value `s + seed`.
std::vector<std::uint8_t> Numbered(std::uint32_t first, std::uint32_t count, int seed = 0) {
  std::vector<std::uint8_t> bytes(count * kSectorBytes);
  for (std::uint32_t s = 0; s < count; ++s)
    std::fill_n(bytes.begin() + s * kSectorBytes, kSectorBytes,
                static_cast<std::uint8_t>(first + s + seed));
  return bytes;
}

class LayersTest : public ::testing::Test {
 protected:
  explicit LayersTest(bool slow = true) : counting_(faulty_, slow) {
    CreateImageFile(file(), 2880);
    EXPECT_EQ(image_.Probe(), Fault::kNone);
    EXPECT_EQ(image_.Write(0, Numbered(0, 2880)), Fault::kNone);
  }

  std::vector<std::uint8_t> Read(BlockDevice& device, std::uint32_t first, std::uint32_t count) {
    std::vector<std::uint8_t> out(count * kSectorBytes);
    EXPECT_EQ(device.Read(first, out), Fault::kNone) << first;
    return out;
  }
  std::filesystem::path file() const { return temp_.path() / "a.img"; }

  TempFolder temp_;
  ImageFileDevice image_{file()};
  FaultyDevice faulty_{image_};
  CountingDevice counting_;
  TrackCache cache_{counting_, fat::SectorsPerTrackOfSize};
};

TEST_F(LayersTest, ATrackIsReadWholeOnceAndTheReadsWithinItAreAnsweredFromIt) {
  EXPECT_TRUE(Read(cache_, 3, 1) == Numbered(3, 1));
  EXPECT_TRUE(Read(cache_, 17, 1) == Numbered(17, 1));
  EXPECT_TRUE(Read(cache_, 16, 4) == Numbered(16, 4));  // across into the next track
  EXPECT_TRUE(Read(cache_, 0, 36) == Numbered(0, 36));
  using Access = CountingDevice::Access;
  EXPECT_EQ(counting_.reads, (std::vector<Access>{{0, kTrack}, {kTrack, kTrack}}));
  // A few tracks are kept: reading more of them lets the first go.
  for (std::uint32_t t = 2; t < 2 + TrackCache::kKeptTracks; ++t) Read(cache_, t * kTrack, 1);
  counting_.reads.clear();
  Read(cache_, 0, 1);
  EXPECT_EQ(counting_.reads, (std::vector<Access>{{0, kTrack}}));
}

TEST_F(LayersTest, WhatIsKeptIsTheMediumsAfterAWriteAFailedWriteAndAChange) {
  Read(cache_, 0, kTrack);
  EXPECT_EQ(cache_.Write(2, Numbered(2, 2, 100)), Fault::kNone);
  EXPECT_TRUE(Read(cache_, 2, 2) == Numbered(2, 2, 100));
  EXPECT_EQ(counting_.reads.size(), 1u);  // written through, and kept

  // A write that fails may have put any part of itself on the medium: its track is read again.
  faulty_.FailWrites(5);
  EXPECT_EQ(cache_.Write(4, Numbered(4, 2, 50)), Fault::kGeneralFailure);
  EXPECT_TRUE(Read(cache_, 4, 1) == Numbered(4, 1, 50));
  EXPECT_EQ(counting_.reads.size(), 2u);

  // A medium taken out and put back may be another: read afresh.
  faulty_.TakeMediumAway();
  EXPECT_EQ(cache_.Probe(), Fault::kNotReady);
  faulty_.PutMediumBack();
  image_.Write(8, Numbered(8, 1, 9));  // meanwhile, below the cache
  EXPECT_EQ(cache_.Probe(), Fault::kNone);
  EXPECT_TRUE(Read(cache_, 8, 1) == Numbered(8, 1, 9));
}

TEST_F(LayersTest, ABadSectorFailsOnlyTheReadsThatTouchIt) {
  faulty_.FailReads(10, 100);
  EXPECT_TRUE(Read(cache_, 2, 3) == Numbered(2, 3));
  std::vector<std::uint8_t> out(2 * kSectorBytes);
  EXPECT_EQ(cache_.Read(9, out), Fault::kGeneralFailure);
  EXPECT_TRUE(Read(cache_, 11, 1) == Numbered(11, 1));
}

class FastLayersTest : public LayersTest {
 protected:
  FastLayersTest() : LayersTest(false) {}
};

TEST_F(FastLayersTest, OverADeviceThatIsNotSlowEveryReadReachesIt) {
  Read(cache_, 3, 1);
  Read(cache_, 3, 1);
  using Access = CountingDevice::Access;
  EXPECT_EQ(counting_.reads, (std::vector<Access>{{3, 1}, {3, 1}}));
}

TEST_F(FastLayersTest, VerifyReadsEachTrackWrittenBackAndFindsASectorThatKeptOtherBytes) {
  VerifiedWrites verified(counting_, fat::SectorsPerTrackOfSize);
  struct Case {
    bool verify;
    Fault fault;
  };
  for (const Case& c : {Case{false, Fault::kNone}, Case{true, Fault::kWriteFault}}) {
    SCOPED_TRACE(c.verify);
    verified.SetVerify(c.verify);
    counting_.read_backs.clear();
    faulty_.KeepWrongBytes(30);
    EXPECT_EQ(verified.Write(10, Numbered(10, 40, 7)), c.fault);
    EXPECT_FALSE(Read(image_, 10, 40) == Numbered(10, 40, 7));
  }
  // Taken again, the write holds: read back a track at a time, from the medium itself.
  counting_.read_backs.clear();
  const std::vector<std::uint8_t> written = Numbered(10, 40, 7);
  EXPECT_EQ(verified.Write(10, written), Fault::kNone);
  using Access = CountingDevice::Access;
  EXPECT_EQ(counting_.read_backs, (std::vector<Access>{{10, 8}, {18, 18}, {36, 14}}));
  EXPECT_TRUE(ReadHostFile(file()).substr(10 * kSectorBytes, 40 * kSectorBytes) ==
              std::string(written.begin(), written.end()));
}

}  // namespace
}  // namespace platform::block
