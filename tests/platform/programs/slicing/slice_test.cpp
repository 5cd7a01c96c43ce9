// SPDX-License-Identifier: MIT
// slice and splice over the diskettes of the box.
#include <functional>
#include <ostream>
#include <vector>

#include "platform/programs/common/crc.h"
#include "platform/programs/slicing/piece.h"
#include "platform/shell/exit_codes.h"
#include "tests/platform/programs/archiver/machine_fixture.h"

namespace platform::programs {
namespace {

using diskette::DisketteType;

class SliceMachine : public ArchiverMachine {
 protected:
  // An archive of about `size` bytes in C:\, made by lha from random (so stored) data.
  std::string MakeArchive(std::size_t size) {
    Write(C("data/BIG.BIN"), samples::Random(size, 11));
    Run("lha a /x BIG c:\\data\\*.*");
    return Read(C("BIG.LZH"));
  }

  void NewDiskettes(const std::string& prefix, int count, DisketteType type) {
    for (int i = 1; i <= count; ++i) Box().Create(prefix + std::to_string(i), type);
  }

  // Each time a program waits for a key: the screen is kept, then the next step acts (as a
  // hand at the drive would) and gives the key.
  void Steps(std::vector<std::function<std::string()>> steps) {
    steps_ = std::move(steps);
    OnKey([this] {
      screens_.push_back(Screen());
      ASSERT_FALSE(steps_.empty()) << screens_.back();
      keys_.push_back(steps_.front()());
      steps_.erase(steps_.begin());
    });
  }
  std::function<std::string()> Insert(const std::string& label, std::string key = " ") {
    return [this, label, key] {
      Box().Insert(label);
      return key;
    };
  }

  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A one-piece cut of `data` recorded under `archive_name`, as a hand could make it.
  static std::string HandMadePiece(const std::string& archive_name, const std::string& data) {
    PieceHeader header;
    header.archive_name = archive_name;
    header.last = true;
    header.length = static_cast<std::uint32_t>(data.size());
    header.crc = header.total_crc = Crc32(0, Bytes(data.data(), data.size()));
    header.total_length = data.size();
    std::string piece = EncodePieceHeader(header);
    return piece + data;
  }

  std::vector<std::function<std::string()>> steps_;
  std::vector<std::string> screens_;
};

struct SliceCase {
  const char* name;
  DisketteType type;
  std::size_t archive_size;
  int pieces;
};
// Test listings show a case by its name.
void PrintTo(const SliceCase& c, std::ostream* out) { *out << c.name; }

class SliceRoundTrip : public SliceMachine, public ::testing::WithParamInterface<SliceCase> {};

TEST_P(SliceRoundTrip, PiecesOverTheDiskettesJoinToTheSameBytes) {
  const SliceCase& c = GetParam();
  const std::string archive = MakeArchive(c.archive_size);
  NewDiskettes("S", c.pieces, c.type);
  Box().Insert("S1");
  std::vector<std::function<std::string()>> slicing;
  for (int i = 2; i <= c.pieces; ++i) slicing.push_back(Insert("S" + std::to_string(i)));
  Steps(slicing);
  Run("slice BIG.LZH a:");
  ASSERT_TRUE(steps_.empty()) << Screen();
  ASSERT_EQ(screens_.size(), static_cast<std::size_t>(c.pieces - 1));
  for (int i = 1; i <= c.pieces; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "BIG.L%02d", i);
    if (i > 1) {
      EXPECT_NE(screens_[i - 2].find(std::string("Insert the next diskette for ") + name +
                                     " in drive A: and press any key..."),
                std::string::npos);
    }
    EXPECT_TRUE(Diskette("S" + std::to_string(i)).Exists(name)) << name;
  }

  fs::create_directories(C("rest"));
  Run("cd \\rest");
  Box().Insert("S1");
  std::vector<std::function<std::string()>> joining;
  for (int i = 2; i <= c.pieces; ++i) joining.push_back(Insert("S" + std::to_string(i)));
  Steps(joining);
  Run("a:splice a:");
  EXPECT_TRUE(steps_.empty());
  EXPECT_EQ(Read(C("rest/BIG.LZH")), archive) << Screen();
  EXPECT_EQ(Names(C("rest")), std::vector<std::string>{"BIG.LZH"}) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Types, SliceRoundTrip,
                         ::testing::Values(SliceCase{"Kb360", DisketteType::k360K, 800000, 3},
                                           SliceCase{"Kb720", DisketteType::k720K, 1000000, 2},
                                           SliceCase{"Mb144", DisketteType::k1440K, 2000000, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SliceMachine, WrongRepeatedMissingAndDamagedPiecesAreNamedAndRefused) {
  const std::string archive = MakeArchive(1700000);
  NewDiskettes("S", 3, DisketteType::k720K);
  Box().Create("EMPTY", DisketteType::k720K);
  Box().Insert("S1");
  Steps({Insert("S2"), Insert("S3")});
  Run("slice BIG.LZH a:");
  ASSERT_TRUE(Diskette("S3").Exists("BIG.L03"));
  std::string damaged = Diskette("S2").Read("BIG.L02");
  damaged[damaged.size() / 2] ^= 0x01;
  Diskette("S2").Write("BIG.L02", damaged);

  fs::create_directories(C("rest"));
  Run("cd \\rest");
  Box().Insert("S1");
  screens_.clear();
  Steps({Insert("S3"), Insert("S1"), Insert("EMPTY"), Insert("S2"), Insert("S2", "\x1b")});
  Run("a:splice a:");
  ASSERT_EQ(screens_.size(), 5u);
  EXPECT_NE(screens_[1].find("BIG.L02 is not on this diskette (it holds BIG.L03)"),
            std::string::npos)
      << screens_[1];
  EXPECT_NE(screens_[2].find("BIG.L02 is not on this diskette (it holds BIG.L01)"),
            std::string::npos)
      << screens_[2];
  EXPECT_NE(screens_[3].find("BIG.L02 is not on this diskette  "), std::string::npos)
      << screens_[3];
  EXPECT_NE(screens_[4].find("BIG.L02 is damaged"), std::string::npos) << screens_[4];
  for (std::size_t i = 1; i < screens_.size(); ++i) {
    EXPECT_NE(
        screens_[i].find("Insert diskette with BIG.L02 in drive A:, any key (Esc: give up)..."),
        std::string::npos)
        << screens_[i];
  }
  EXPECT_NE(Screen().find("Splice abandoned"), std::string::npos);
  EXPECT_TRUE(Names(C("rest")).empty());
}

TEST_F(SliceMachine, ALongNamedArchiveIsCutAndJoinedUnderItsEightThreeName) {
  const std::string archive = MakeArchive(1000000);
  fs::rename(C("BIG.LZH"), C("mylongarchive.lzh"));
  NewDiskettes("S", 2, DisketteType::k720K);
  Box().Insert("S1");
  Steps({Insert("S2")});
  Run("slice mylongarchive.lzh a:");
  EXPECT_TRUE(Diskette("S1").Exists("MYLONG~1.L01")) << Screen();
  EXPECT_TRUE(Diskette("S2").Exists("MYLONG~1.L02"));
  fs::create_directories(C("rest"));
  Run("cd \\rest");
  Box().Insert("S1");
  Steps({Insert("S2")});
  Run("a:splice a:");
  EXPECT_TRUE(steps_.empty()) << Screen();
  EXPECT_EQ(Read(C("rest/MYLONG~1.LZH")), archive) << Screen();
}

TEST_F(SliceMachine, APieceHeaderNeverNamesAPathOrADevice) {
  Box().Create("HAND", DisketteType::k1440K);
  Box().Insert("HAND");
  for (const char* name : {"\\ROOT.LZH", "..\\UP.LZH", "C:X.LZH", "SUB\\X.LZH", "CON.LZH", "NUL",
                           "LONGERNAME.LZH", "*.LZH", "A.B.C"}) {
    Diskette("HAND").Clear();
    Diskette("HAND").Write("EVIL.L01", HandMadePiece(name, "payload"));
    fs::create_directories(C("rest/deep"));
    Run("cd \\rest\\deep");
    Run("a:splice a:");
    EXPECT_NE(Screen().find("EVIL.L01 is not a first piece"), std::string::npos) << name << "\n"
                                                                                 << Screen();
    EXPECT_TRUE(Names(C("rest/deep")).empty()) << name;
    EXPECT_EQ(Names(C("rest")), std::vector<std::string>{"deep"}) << name;
    EXPECT_EQ(Names(C()), (std::vector<std::string>{"rest"})) << name;
  }
}

TEST_F(SliceMachine, AJoinedFileReplacesAnExistingOneOnlyAfterAYes) {
  Box().Create("HAND", DisketteType::k1440K);
  Box().Insert("HAND");
  Diskette("HAND").Write("QUELMARC.L01", HandMadePiece("QUELMARC.DAT", "from the piece"));
  Write(C("QUELMARC.DAT"), "a:,ASK\r\n");
  Keys({"x", "n"});
  Run("a:splice a:");
  EXPECT_NE(Screen().find("QUELMARC.DAT exists. Overwrite? [Y/N] N"), std::string::npos)
      << Screen();
  EXPECT_EQ(Read(C("QUELMARC.DAT")), "a:,ASK\r\n");
  Keys({"y"});
  Run("a:splice a:");
  EXPECT_EQ(Read(C("QUELMARC.DAT")), "from the piece") << Screen();
  EXPECT_EQ(Names(C()), std::vector<std::string>{"QUELMARC.DAT"});
}

TEST_F(SliceMachine, NeitherToolWritesAFileOverItself) {
  Box().Create("HAND", DisketteType::k1440K);
  Box().Insert("HAND");
  const std::string piece = HandMadePiece("SELF.L01", "joined onto itself");
  Diskette("HAND").Write("SELF.L01", piece);
  Run("a:");
  Keys({"y"});
  Run("splice a:");
  EXPECT_NE(Screen().find("SELF.L01 cannot be joined onto itself"), std::string::npos) << Screen();
  EXPECT_EQ(Diskette("HAND").Read("SELF.L01"), piece);
  Run("slice self.l01 a:");
  EXPECT_NE(Screen().find("File cannot be copied onto itself"), std::string::npos) << Screen();
  EXPECT_EQ(Diskette("HAND").Read("SELF.L01"), piece);
}

TEST_F(SliceMachine, BadCommandLinesAndAMissingFirstPiece) {
  Box().Create("BLANK", DisketteType::k1440K);
  Box().Insert("BLANK");
  namespace exitcode = shell::exitcode;
  const struct {
    std::string line, message;
    int status;
  } cases[] = {
      {"slice", "Usage: slice NAME.LZH A:", exitcode::kUsage},
      {"slice NONE.LZH a:", "File not found", exitcode::kFailed},
      {"splice", "Usage: splice A:", exitcode::kUsage},
      {"a:splice a:", "No first piece (*.L01) on the diskette in drive A:",
       exitcode::kNothingFound},
  };
  for (const auto& [line, message, status] : cases) {
    EXPECT_EQ(Run(line), status) << line;
    EXPECT_NE(Screen().find(message), std::string::npos) << line << "\n" << Screen();
  }
}

}  // namespace
}  // namespace platform::programs
