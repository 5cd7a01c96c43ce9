// SPDX-License-Identifier: MIT
#include "platform/dos/temporaries.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/host_files.h"

namespace platform::dos {
namespace {

Temporary Numbered(int n) {
  return Temporary{'C',
                   "/drive",
                   "/drive/LH" + std::to_string(n) + ".TMP",
                   1,
                   static_cast<std::uint64_t>(n),
                   0,
                   "/drive#1",
                   false};
}

std::vector<std::uint64_t> Objects(TemporaryLedger& ledger) {
  std::vector<std::uint64_t> objects;
  for (const Temporary& t : ledger.Entries()) objects.push_back(t.object);
  std::sort(objects.begin(), objects.end());
  return objects;
}

// What a run marked and took back is in the journal the moment it is said, whatever kills the
// run then: a child process marks many (more than one stretch of the journal holds), takes
// every third back and is killed with no chance to write anything on its way out.
TEST(TemporaryLedgerTest, EveryMarkOutlivesAKillTheMomentItIsMade) {
  const testing::TempFolder temp;
  const std::filesystem::path journal = temp.path() / "temporaries";
  constexpr int kMarked = 3000;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TemporaryLedger ledger(journal);
    for (int n = 1; n <= kMarked; ++n) {
      ledger.Add(Numbered(n));
      if (n % 3 == 0) ledger.Remove(Numbered(n));
    }
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::uint64_t> expected;
  for (int n = 1; n <= kMarked; ++n)
    if (n % 3 != 0) expected.push_back(static_cast<std::uint64_t>(n));
  {
    TemporaryLedger next(journal);
    EXPECT_EQ(Objects(next), expected);
    next.Add(Numbered(kMarked + 1));
  }
  expected.push_back(kMarked + 1);
  TemporaryLedger after(journal);
  EXPECT_EQ(Objects(after), expected);
}

// A run killed after it took back every mark it made leaves a journal of lines that say
// nothing: the next start writes it afresh, so that the journal does not grow run by run.
TEST(TemporaryLedgerTest, AJournalOfMarksAllTakenBackIsEmptiedAtTheNextStart) {
  const testing::TempFolder temp;
  const std::filesystem::path journal = temp.path() / "temporaries";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TemporaryLedger ledger(journal);
    for (int n = 1; n <= 100; ++n) {
      ledger.Add(Numbered(n));
      ledger.Remove(Numbered(n));
    }
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_GT(std::filesystem::file_size(journal), 0u);
  TemporaryLedger next(journal);
  EXPECT_EQ(Objects(next), std::vector<std::uint64_t>{});
  EXPECT_EQ(std::filesystem::file_size(journal), 0u);
}

// Names with the journal's own separators in them come back as they were: each alone, and all
// of them in one name.
TEST(TemporaryLedgerTest, NamesWithTabsLineEndsAndPercentsComeBackWhole) {
  const testing::TempFolder temp;
  const std::filesystem::path journal = temp.path() / "temporaries";
  const std::pair<std::string, std::string> cases[] = {
      {"/drive/100%41/LH1.TMP", "box"},
      {"/drive/a\tb/LH1.TMP", "box\t#1"},
      {"/drive/a\nb/LH1.TMP", "box\n#1"},
      {"/drive/a%41b\tc\nd%", "box%#1"},
  };
  for (const auto& [place, identity] : cases) {
    std::filesystem::remove(journal);
    Temporary odd = Numbered(7);
    odd.place = place;
    odd.identity = identity;
    odd.lasting = identity + "\t" + place;
    { TemporaryLedger(journal).Add(odd); }
    TemporaryLedger next(journal);
    const std::vector<Temporary> entries = next.Entries();
    ASSERT_EQ(entries.size(), 1u) << place;
    EXPECT_EQ(entries[0].place, odd.place);
    EXPECT_EQ(entries[0].identity, odd.identity);
    EXPECT_EQ(entries[0].lasting, odd.lasting);
    EXPECT_TRUE(entries[0].left_over);
  }
}

// A journal written before the medium's lasting name was kept reads as it did: its marks are
// left over, named by the identity alone.
TEST(TemporaryLedgerTest, AJournalOfSevenFieldsStillReads) {
  const testing::TempFolder temp;
  const std::filesystem::path journal = temp.path() / "temporaries";
  std::ofstream(journal, std::ios::binary) << "+\tA\t0\t5\t9\tbox#1#0\tPIECE.L01\n";
  TemporaryLedger ledger(journal);
  const std::vector<Temporary> entries = ledger.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].place, "PIECE.L01");
  EXPECT_EQ(entries[0].identity, "box#1#0");
  EXPECT_EQ(entries[0].lasting, "");
  EXPECT_TRUE(ledger.HasLeftOvers('A'));
  EXPECT_FALSE(ledger.HasLeftOvers('C'));
}

// A line a kill cut short, with or without the unwritten rest of a mapped journal after it, is
// not read as a mark.
TEST(TemporaryLedgerTest, ALineCutShortIsNotReadAsAMark) {
  const testing::TempFolder temp;
  const std::filesystem::path other = temp.path() / "other";
  {
    TemporaryLedger ledger(other);
    ledger.Add(Numbered(2));
  }
  const std::string line = testing::ReadHostFile(other);
  ASSERT_EQ(line.back(), '\n');
  for (const std::string& rest : {std::string(), std::string(100, '\0')}) {
    const std::filesystem::path journal = temp.path() / "temporaries";
    std::filesystem::remove(journal);
    {
      TemporaryLedger ledger(journal);
      ledger.Add(Numbered(1));
    }
    std::ofstream(journal, std::ios::binary | std::ios::app)
        << line.substr(0, line.size() - 4) << rest;
    TemporaryLedger next(journal);
    EXPECT_EQ(Objects(next), std::vector<std::uint64_t>{1}) << rest.size();
  }
}

}  // namespace
}  // namespace platform::dos
