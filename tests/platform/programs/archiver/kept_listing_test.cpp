// SPDX-License-Identifier: MIT
// lha e finding a member named on its command line in the listing the machine kept of its
// archive: used while the archive is the one listed, never once it changed.
#include <fstream>
#include <functional>
#include <optional>

#include "platform/shell/exit_codes.h"
#include "tests/platform/programs/archiver/hand_made_archives.h"
#include "tests/platform/programs/archiver/machine_fixture.h"

namespace platform::programs {
namespace {

namespace exitcode = shell::exitcode;

constexpr std::int64_t kListedAt = 1766300000;

// A stored level-2 member of a Unix archiver (the names as they stand); `folder` empty for none.
std::string Stored(const std::string& name, const std::string& data,
                   const std::string& folder = "") {
  hand::Member member;
  member.os = 'U';
  member.extended = {{hand::kName, name}};
  if (!folder.empty()) member.extended.push_back({hand::kFolder, folder + "\xFF"});
  member.data = data;
  member.time = kListedAt;
  return hand::Bytes(member);
}

// A Unix symbolic link member: mode 0120777, the name "link|target".
std::string Link(const std::string& name, const std::string& target) {
  hand::Member member;
  member.os = 'U';
  member.extended = {{hand::kName, name + "|" + target}, {hand::kUnixMode, "\xFF\xA1"}};
  member.time = kListedAt;
  return hand::Bytes(member);
}

class KeptListing : public ArchiverMachine {
 protected:
  // The archive C:\ARC.LZH made of `members`, listed by lha l; gives where each member starts.
  std::vector<std::size_t> Listed(const std::vector<std::string>& members) {
    std::vector<std::size_t> offsets;
    std::string bytes;
    for (const std::string& member : members) {
      offsets.push_back(bytes.size());
      bytes += member;
    }
    Write(C("ARC.LZH"), bytes + '\0', kListedAt);
    EXPECT_EQ(Run("lha l arc > nul"), exitcode::kDone);
    return offsets;
  }
  // Writes `bytes` over the archive's at `offset`, in the same file, and gives it back its time.
  void Patch(std::size_t offset, const std::string& bytes) {
    {
      std::fstream file(C("ARC.LZH"), std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(static_cast<std::streamoff>(offset));
      file << bytes;
    }
    SetTime(kListedAt);
  }
  void SetTime(std::int64_t unix_time) { Write(C("ARC.LZH"), Read(C("ARC.LZH")), unix_time); }
};

// Where a level-2 header keeps its level: a byte the reader refuses when it is not 0 to 3.
constexpr std::size_t kLevelByte = 20;
const std::string kNoLevel = "\x09";

// After the listing, the member before the one named is damaged in the archive's bytes, which a
// walk of the headers stops at; other changes on top of that make it another archive.
TEST_F(KeptListing, AMemberIsTakenFromTheListingOnlyWhileTheArchiveIsTheOneListed) {
  const std::vector<std::string> members = {Stored("A.TXT", "one"), Stored("B.TXT", "two"),
                                            Stored("C.TXT", "six")};
  struct Case {
    const char* what;
    std::function<void(const std::vector<std::size_t>& at)> change;
    const char* named;
    int status;
    std::optional<std::string> extracted;  // C:\<named>'s bytes after the run
  };
  const auto damage_b = [this](const std::vector<std::size_t>& at) {
    Patch(at[1] + kLevelByte, kNoLevel);
  };
  const std::vector<Case> cases = {
      {"the same archive", damage_b, "C.TXT", exitcode::kDone, "six"},
      {"another time",
       [&](const std::vector<std::size_t>& at) {
         damage_b(at);
         SetTime(kListedAt + 10);
       },
       "C.TXT", exitcode::kDamaged, std::nullopt},
      {"another size",
       [&](const std::vector<std::size_t>& at) {
         damage_b(at);
         Write(C("ARC.LZH"), Read(C("ARC.LZH")) + '\0', kListedAt);
       },
       "C.TXT", exitcode::kDamaged, std::nullopt},
      {"another file in its place",
       [&](const std::vector<std::size_t>& at) {
         damage_b(at);
         Write(C("NEW.LZH"), Read(C("ARC.LZH")), kListedAt);
         fs::rename(C("NEW.LZH"), C("ARC.LZH"));
       },
       "C.TXT", exitcode::kDamaged, std::nullopt},
      // Changes of the very member named that leave the archive's size and time as they were:
      // the header found where the listing put it is another, and the archive is walked.
      {"the member named rewritten",
       [this](const std::vector<std::size_t>& at) { Patch(at[2], Stored("C.TXT", "ten")); },
       "C.TXT", exitcode::kDone, "ten"},
      {"the member named renamed",
       [this](const std::vector<std::size_t>& at) { Patch(at[1], Stored("D.TXT", "two")); },
       "B.TXT", exitcode::kNothingFound, std::nullopt},
      {"a member the listing lacks",
       [this](const std::vector<std::size_t>& at) { Patch(at[1], Stored("D.TXT", "two")); },
       "D.TXT", exitcode::kDone, "two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::size_t> at = Listed(members);
    c.change(at);
    EXPECT_EQ(Run(std::string("lha e /x arc ") + c.named), c.status) << Screen();
    if (c.extracted) {
      EXPECT_EQ(Read(C(c.named)), *c.extracted);
    } else {
      EXPECT_FALSE(fs::exists(C(c.named)));
    }
    fs::remove(C(c.named));
  }
}

// The listing names the members as a walk does, aliases included (a link's too), and a member
// beneath a link listed before it stays unextracted: both answered from the listing, as the
// damaged member after the first keeps a walk from reaching them.
TEST_F(KeptListing, AliasesAndLinksOfTheListingAreTheWalksOwn) {
  const std::vector<std::size_t> at =
      Listed({Stored("A.TXT", "data's", "DATA"), Stored("B.TXT", "damaged"),
              Stored("A.TXT", "old's", "OLD"), Link("OUT", "/tmp"),
              Stored("EVIL.TXT", "evil", "OUT"), Link("A.TXT", "OLD/A.TXT")});
  Patch(at[1] + kLevelByte, kNoLevel);
  EXPECT_EQ(Run("lha e /x arc A~1.TXT"), exitcode::kDone) << Screen();
  EXPECT_EQ(Read(C("OLD/A.TXT")), "old's");
  EXPECT_FALSE(fs::exists(C("DATA")));
  EXPECT_NE(Run("lha e /x arc EVIL.TXT"), exitcode::kDone);
  EXPECT_NE(Screen().find("OUT\\EVIL.TXT: unsafe path"), std::string::npos) << Screen();
  EXPECT_FALSE(fs::exists(C("OUT")));
  EXPECT_FALSE(fs::exists("/tmp/EVIL.TXT"));
  // A link takes an alias as a file does, and is made alone by it.
  EXPECT_EQ(Run("lha e /x arc A~2.TXT"), exitcode::kDone) << Screen();
  EXPECT_EQ(fs::read_symlink(C("A.TXT")), "OLD/A.TXT");
  EXPECT_FALSE(fs::exists(C("OUT")));
}

}  // namespace
}  // namespace platform::programs
