// SPDX-License-Identifier: MIT
#include "platform/fat/format.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/platform/fat/image_fixture.h"
#include "tests/platform/fat/peers.h"
#include "tests/support/error_of.h"

namespace platform::fat {
namespace {

using testing::Image;
using testing::RunPeer;

// The bytes free on a fresh diskette of each kind, as DOS reports them.
TEST(DisketteKindTest, FreshDisketteHoldsWhatDosSays) {
  const std::pair<std::string_view, std::uint64_t> expected[] = {
      {"160K", 160256}, {"180K", 179712},  {"320K", 322560},   {"360K", 362496},
      {"720K", 730112}, {"1.2M", 1213952}, {"1.44M", 1457664}, {"2.88M", 2931712},
  };
  ASSERT_EQ(DisketteKinds().size(), std::size(expected));
  for (const auto& [name, bytes] : expected) {
    const DisketteKind* kind = KindNamed(name);
    ASSERT_NE(kind, nullptr) << name;
    EXPECT_EQ(kind->FreeBytesWhenEmpty(), bytes) << name;
    EXPECT_EQ(KindOfSize(kind->TotalSectors()), kind) << name;
    EXPECT_EQ(&KindOf(kind->type), kind) << name;
  }
  EXPECT_EQ(KindNamed("1.44m"), &KindOf(DisketteType::k1440K));
  EXPECT_EQ(KindNamed("1440K"), nullptr);
  EXPECT_EQ(KindNamed("100K"), nullptr);
}

TEST(FormatTest, SerialAddsTheDateToTheTimeAsDosDoes) {
  // 1991-07-21 08:32:43.65: 0x0820 + 0x07C7, 0x0715 + 0x2B41.
  EXPECT_EQ(SerialFor({1991, 7, 21, 8, 32, 43}, 65), 0x0FE73256u);
  // 1995-12-26 21:55:41.94: 0x1537 + 0x07CB, 0x0C1A + 0x295E.
  EXPECT_EQ(SerialFor({1995, 12, 26, 21, 55, 41}, 94), 0x1D023578u);
}

std::string Field(const std::string& text, const std::string& name) {
  std::smatch match;
  const std::regex pattern(name + "[:=] *([^\n]*)");
  return std::regex_search(text, match, pattern) ? match[1].str() : "<missing " + name + ">";
}

std::uint64_t MdirFreeBytes(const std::string& listing) {
  std::smatch match;
  if (!std::regex_search(listing, match, std::regex("([0-9 ]+) bytes free"))) return 0;
  std::string digits = match[1].str();
  std::erase(digits, ' ');
  return std::stoull(digits);
}

TEST(FormatTest, EveryKindIsReadAlikeByTheFieldsTools) {
  SKIP_WITHOUT_PEERS();
  for (const DisketteKind& kind : DisketteKinds()) {
    SCOPED_TRACE(std::string(kind.name));
    Image image(kind, "BACKUP 1");
    const std::string info = RunPeer("minfo -i '" + image.file() + "' ::").output;
    EXPECT_EQ(Field(info, "sectors per track"), std::to_string(kind.sectors_per_track));
    EXPECT_EQ(Field(info, "heads"), std::to_string(kind.sides));
    EXPECT_EQ(Field(info, "cylinders"), std::to_string(kind.tracks));
    EXPECT_EQ(Field(info, "cluster size"), std::to_string(kind.sectors_per_cluster) + " sectors");
    EXPECT_EQ(Field(info, "max available root directory slots"), std::to_string(kind.root_entries));
    EXPECT_EQ(Field(info, "sectors per fat"), std::to_string(kind.sectors_per_fat));
    EXPECT_EQ(std::stoul(Field(info, "media descriptor byte"), nullptr, 16), kind.media);
    EXPECT_EQ(Field(info, "serial number"), "12345678");
    EXPECT_EQ(Field(info, "disk type"), "\"FAT12   \"");
    EXPECT_EQ(Field(info, "disk label"), "\"BACKUP 1   \"");
    const std::string listing = RunPeer("mdir -i '" + image.file() + "' ::").output;
    EXPECT_NE(listing.find("Volume in drive : is BACKUP 1"), std::string::npos) << listing;
    EXPECT_EQ(MdirFreeBytes(listing), kind.FreeBytesWhenEmpty()) << listing;
    EXPECT_EQ(testing::FsckReport(image.file()), "");

    FatVolume& volume = image.volume();
    EXPECT_EQ(volume.Kind(), &kind);
    EXPECT_EQ(volume.Free().FreeBytes(), kind.FreeBytesWhenEmpty());
    EXPECT_EQ(volume.Label(), "BACKUP 1");
    EXPECT_EQ(volume.Serial(), 0x12345678u);
  }
}

TEST(FormatTest, WithoutLabelTheRootIsEmptyAndTheBootSectorSaysNoName) {
  SKIP_WITHOUT_PEERS();
  Image image(KindOf(DisketteType::k720K));
  EXPECT_EQ(image.volume().Label(), "");
  EXPECT_TRUE(image.volume().List("").empty());
  EXPECT_EQ(Field(RunPeer("minfo -i '" + image.file() + "' ::").output, "disk label"),
            "\"NO NAME    \"");
  EXPECT_EQ(testing::FsckReport(image.file()), "");
}

TEST(FormatTest, RefusesAMediumSmallerThanTheKind) {
  platform::testing::TempFolder folder;
  block::CreateImageFile(folder.path() / "small.img", 720);
  block::ImageFileDevice device(folder.path() / "small.img");
  EXPECT_EQ(platform::testing::ErrorOf<FatError>([&] {
              Format(device, {&KindOf(DisketteType::k1440K), "", 0, {}});
            }),
            Errc::kGeneralFailure)
      << "formatted";
}

}  // namespace
}  // namespace platform::fat
