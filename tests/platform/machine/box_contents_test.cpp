// SPDX-License-Identifier: MIT
// What a box's diskettes hold, read where they lie: the catalogue of backups whole and in
// pieces, a backup joined from pieces in any order over the box, and its members tested.
#include "platform/machine/box_contents.h"

#include <algorithm>

#include "platform/programs/common/crc.h"
#include "tests/platform/diskette/peer_tools.h"
#include "tests/platform/programs/archiver/machine_fixture.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using programs::Bytes;
using programs::Crc32;

// Archives made by lha on the test machine are placed on the box's diskettes, whole or cut into
// pieces with headers, and BoxContents is asked to describe, join and check them. The tests fill
// the diskettes first and build BoxContents afterwards. Cut stands in for the program that makes
// the pieces, and PlacePieces scatters them so that their order differs from that of the
// diskettes. The parameterized tests start from the same three sound pieces, spoil them in one
// way, and expect words that name the culprit.
class BoxContentsTest : public programs::ArchiverMachine {
 public:
  using ArchiverMachine::Diskette;
  // The base class sets up the machine before its box is used. CreateDefaults then puts in the
  // seven weekday diskettes, MONDAY first, which the tests address by label and by index.
  void SetUp() override {
    ArchiverMachine::SetUp();
    Box().CreateDefaults();
  }

  // A backup archive of two files made by lha, big enough for three pieces of 40000 bytes.
  std::string MakeArchive(const std::string& name) {
    Write(C("data/ONE.TXT"), "the first file\r\n");
    // Random bytes hardly compress, so the archive stays a little over 100000 bytes: two full
    // pieces of 40000 and a shorter third.
    Write(C("data/TWO.BIN"), programs::samples::Random(100000, 5));
    Run("lha a /x " + name + " c:\\data\\*.*");
    return Read(C(name + ".LZH"));
  }
  // The pieces slice cuts `archive` into, `size` data bytes each, recorded under `name`.
  static std::vector<std::string> Cut(const std::string& archive, const std::string& name,
                                      std::size_t size = 40000) {
    std::vector<std::string> pieces;
    // An archive of 100200 bytes gives pieces of 40000, 40000 and 20200. One of exactly 80000
    // gives two, since the second already reaches the end and is marked as last; no empty piece
    // follows.
    for (std::size_t at = 0; at < archive.size(); at += size) {
      const std::string data = archive.substr(at, size);
      // The number counts from 1 and is taken before the piece is added. Besides the size and CRC
      // of its own data, each header carries those of the whole archive, which ties the pieces of
      // one copy together.
      programs::PieceHeader header{name,
                                   static_cast<int>(pieces.size()) + 1,
                                   at + size >= archive.size(),
                                   static_cast<std::uint32_t>(data.size()),
                                   Crc32(0, Bytes(data.data(), data.size())),
                                   archive.size(),
                                   Crc32(0, Bytes(archive.data(), archive.size()))};
      pieces.push_back(programs::EncodePieceHeader(header) + data);
    }
    return pieces;
  }
  // The three pieces of NOIS1223.LZH on WEDNESDAY, MONDAY and TUESDAY, in that order.
  std::string PlacePieces(const std::string& archive) {
    const auto pieces = Cut(archive, "NOIS1223.LZH");
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a string.
    EXPECT_EQ(pieces.size(), 3u);
    // MONDAY comes first in the box but gets piece 2, so joining in diskette order would give a
    // wrong archive.
    Diskette("WEDNESDAY").Write("NOIS1223.L01", pieces[0]);
    Diskette("MONDAY").Write("NOIS1223.L02", pieces[1]);
    Diskette("TUESDAY").Write("NOIS1223.L03", pieces[2]);
    return archive;
  }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
};

TEST_F(BoxContentsTest, TheCatalogueNamesPiecesWholeArchivesTheControlCopyAndTheRest) {
  PlacePieces(MakeArchive("NOIS1223"));
  Diskette("MONDAY").Write("QUELMARC.DAT", "a:,ASK\r\n");
  Diskette("MONDAY").Write("NOTES.TXT", "mine");
  Diskette("THURSDAY").Write("DATA1222.LZH", MakeArchive("DATA1222"));
  const BoxContents contents(Box());
  const auto& diskettes = contents.diskettes();
  // Stops the test here if the count is wrong, since the indexes below would otherwise reach past
  // the end.
  ASSERT_EQ(diskettes.size(), 7u);
  const std::string monday = Joined(contents.Describe(diskettes[0]));
  // The header of piece 2 holds its own number and a mark for the last piece but no count, so the
  // 3 must be worked out from more than its number.
  EXPECT_NE(monday.find("NOIS1223.L02 NOIS1223.LZH, piece 2 of 3, 2025-12-21 "), std::string::npos)
      << monday;
  EXPECT_NE(monday.find("QUELMARC.DAT the control file's copy"), std::string::npos) << monday;
  // Names are padded to twelve columns, the length of a full 8.3 name, so the descriptions line
  // up.
  EXPECT_NE(monday.find("NOTES.TXT    other file, 2025-12-21 "), std::string::npos) << monday;
  EXPECT_NE(monday.find(", 4 bytes"), std::string::npos) << monday;
  EXPECT_NE(Joined(contents.Describe(diskettes[3])).find("backup DATA1222, whole"),
            std::string::npos);
  EXPECT_EQ(Joined(contents.Describe(diskettes[4])), "  (no files)\n");
  EXPECT_EQ(diskettes[4].free_bytes, 1457664u);
  // MONDAY holds a full piece with its header and two small files, so more than 40000 bytes are
  // gone from the empty figure above.
  EXPECT_LT(diskettes[0].free_bytes, 1457664u - 40000u);
  // Three pieces count as one backup, and the list goes by name: DATA1222 comes first although it
  // lies on THURSDAY, after MONDAY's piece.
  EXPECT_EQ(contents.Backups(), (std::vector<std::string>{"DATA1222", "NOIS1223"}));
}

TEST_F(BoxContentsTest, JoinPutsThePiecesTogetherWhereverTheyLieAndCopiesAWholeOne) {
  const std::string archive = PlacePieces(MakeArchive("NOIS1223"));
  const std::string whole = MakeArchive("DATA1222");
  Diskette("SUNDAY").Write("DATA1222.LZH", whole);
  const BoxContents contents(Box());
  // The name is accepted in small letters and, in the next call, with its extension.
  EXPECT_EQ(*contents.Join("nois1223"), archive);
  EXPECT_EQ(*contents.Join("DATA1222.LZH"), whole);
  EXPECT_TRUE(contents.Check("NOIS1223").good);
  // The two members are ONE.TXT and TWO.BIN.
  EXPECT_EQ(contents.Check("DATA1222").words, "good, 2 members");
}

TEST_F(BoxContentsTest, TheJoinedArchiveIsReadByTheOtherLzhTools) {
  const fs::path joined = temp_.path() / "joined.lzh";
  // The comma operator places the pieces first, discards the returned archive and then hands over
  // the box; the inner parentheses keep this a single argument.
  Write(joined, *BoxContents((PlacePieces(MakeArchive("NOIS1223")), Box())).Join("NOIS1223"));
  int tools = 0;
  for (const char* tool : {"lha t", "7z t", "bsdtar -tf"}) {
    // The part before the first blank is the program to look for: "bsdtar -tf" gives "bsdtar".
    const std::string name = std::string(tool).substr(0, std::string(tool).find(' '));
    // A missing tool is passed over, and the test counts as skipped only when none of the three
    // could be run.
    if (!testing::HavePeer(name)) continue;
    ++tools;
    const auto ran = testing::RunPeer(std::string(tool) + " '" + joined.string() + "'");
    EXPECT_EQ(ran.status, 0) << tool << ": " << ran.output;
  }
  if (tools == 0) GTEST_SKIP() << "none of lhasa, 7z and bsdtar is installed";
}

struct BrokenBox {
  const char* name;
  // Spoils the box of the three pieces; `pieces` are the sound ones.
  void (*spoil)(BoxContentsTest& test, const std::vector<std::string>& pieces);
  const char* words;
};
// GoogleTest finds this by argument type and prints the case name; otherwise it would dump the
// bytes of the struct, pointers included, which may change from run to run.
void PrintTo(const BrokenBox& c, std::ostream* out) { *out << c.name; }

class BoxContentsRefusal : public BoxContentsTest, public ::testing::WithParamInterface<BrokenBox> {
 public:
  // Passes the fixture itself, so the table's functions can use Diskette and Cut; those are public
  // for this reason.
  void Spoil(const std::vector<std::string>& pieces) { GetParam().spoil(*this, pieces); }
};

TEST_P(BoxContentsRefusal, JoinAndCheckNameThePieceOrTheMember) {
  const std::string archive = MakeArchive("NOIS1223");
  PlacePieces(archive);
  // Cutting the same archive again gives the same pieces that were just placed, so a spoiler can
  // start from sound ones.
  Spoil(Cut(archive, "NOIS1223.LZH"));
  const BoxContents contents(Box());
  const auto joined = contents.Join("NOIS1223");
  const BackupCheck check = contents.Check("NOIS1223");
  EXPECT_FALSE(check.good);
  EXPECT_NE(check.words.find(GetParam().words), std::string::npos) << check.words;
  if (joined) return;  // a damaged member is joined as it stands
  // Join and Check must give the same reason, so a user reads the same words whichever is asked.
  EXPECT_EQ(joined.refusal(), check.words);
}

const BrokenBox kBrokenBoxes[] = {
    {"MissingPiece",
     [](BoxContentsTest& test, const std::vector<std::string>&) {
       test.Diskette("MONDAY").Remove("NOIS1223.L02");
     },
     "NOIS1223.L02 is missing from the box"},
    {"MissingFirstPiece",
     [](BoxContentsTest& test, const std::vector<std::string>&) {
       // Without piece 1 the backup must still be recognised from the headers of pieces 2 and 3.
       test.Diskette("WEDNESDAY").Remove("NOIS1223.L01");
     },
     "NOIS1223.L01 is missing from the box"},
    {"PieceOfAnotherCopy",
     [](BoxContentsTest& test, const std::vector<std::string>& pieces) {
       // Drops the 48-byte headers and joins 40000 + 40000 + 1 bytes. Piece 2 of this archive then
       // has the same data and data CRC as the sound one; just the size and CRC of the whole
       // differ.
       std::string other = pieces[0].substr(48) + pieces[1].substr(48) + "x";
       test.Diskette("MONDAY").Write("NOIS1223.L02",
                                     BoxContentsTest::Cut(other, "NOIS1223.LZH")[1]);
     },
     "NOIS1223.L02 on MONDAY belongs to another copy of NOIS1223.LZH"},
    {"DamagedPieceData",
     [](BoxContentsTest& test, const std::vector<std::string>& pieces) {
       std::string damaged = pieces[1];
       // Byte 1000 lies beyond the header, so the header still reads well and the CRC of the data
       // gives the damage away.
       damaged[1000] ^= 1;
       test.Diskette("MONDAY").Write("NOIS1223.L02", damaged);
     },
     "NOIS1223.L02 on MONDAY is damaged"},
    {"PieceUnderAnotherNumber",
     [](BoxContentsTest& test, const std::vector<std::string>& pieces) {
       // The piece is sound in itself; its header disagrees with the number in the file name.
       test.Diskette("MONDAY").Write("NOIS1223.L02", pieces[2]);
     },
     "NOIS1223.L02 on MONDAY holds piece 3"},
    {"DamagedMemberInSoundPieces",
     [](BoxContentsTest& test, const std::vector<std::string>& pieces) {
       std::string archive = pieces[0].substr(48) + pieces[1].substr(48) + pieces[2].substr(48);
       // The archive is spoiled before it is cut, so the CRCs in the new headers match the damage
       // and joining succeeds. Testing the member is what finds it. All three pieces are replaced
       // because each header carries the CRC of the whole.
       archive[60000] ^= 0x40;  // inside TWO.BIN's data
       const auto cut = BoxContentsTest::Cut(archive, "NOIS1223.LZH");
       test.Diskette("WEDNESDAY").Write("NOIS1223.L01", cut[0]);
       test.Diskette("MONDAY").Write("NOIS1223.L02", cut[1]);
       test.Diskette("TUESDAY").Write("NOIS1223.L03", cut[2]);
     },
     "member data/TWO.BIN is damaged"},
};
// The case names become part of the test names, which GoogleTest limits to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BoxContentsRefusal, ::testing::ValuesIn(kBrokenBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
