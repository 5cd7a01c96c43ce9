// SPDX-License-Identifier: MIT
// lha onto and from a slow drive shows how far it has come through the archive on a line of
// its own, a few times a second by the machine's clock and last with the whole; without that
// line its screen is the one it writes at a disk's speed, where no such line is drawn.
#include <sched.h>

#include <regex>

#include "platform/programs/archiver/archiver.h"
#include "platform/programs/archiver/worker_pool.h"
#include "platform/programs/common/dos_file.h"
#include "platform/shell/progress_line.h"
#include "platform/shell/streams.h"
#include "tests/platform/programs/archiver/samples.h"
#include "tests/platform/shell/slow_drive_fixture.h"

namespace platform::testing {
namespace {

namespace fs = std::filesystem;

// The console as a test sees it: what is written, and when each text was drawn.
class ClockedTty final : public Tty {
 public:
  explicit ClockedTty(Timer& timer) : timer_(timer) {}
  void Write(std::string_view text) override { written += text; }
  void WriteGlyphs(std::string_view text) override {
    written += text;
    drawn.emplace_back(timer_.NowMicros(), text);
  }
  std::string ReadKey() override { throw std::runtime_error("lha asked a question"); }
  std::string ReadLine(std::size_t) override { return ReadKey(); }

  std::string written;
  std::vector<std::pair<std::int64_t, std::string>> drawn;

 private:
  Timer& timer_;
};

// The calling thread, and the threads it starts, on one core while this lives: lha then does
// its work on the console's own thread, so that the count follows the clock step by step.
class OneCore {
 public:
  OneCore() {
    CPU_ZERO(&saved_);
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &saved_)) continue;
      CPU_SET(cpu, &one);
      break;
    }
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneCore() { sched_setaffinity(0, sizeof saved_, &saved_); }
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;

 private:
  cpu_set_t saved_;
};

struct Drawn {
  std::int64_t at;
  std::uint64_t done;
  std::uint64_t total;
};

class SlowLhaTest : public SlowDriveTest {
 protected:
  SlowLhaTest() {
    // A large member stored, one compressed and many small ones: some 150 KB of archive.
    WriteHostFile(c() / "DATA" / "BIG.BIN", programs::samples::Random(100000, 1));
    WriteHostFile(c() / "DATA" / "NOTES.TXT", programs::samples::Text(200000));
    for (int i = 0; i < 30; ++i)
      WriteHostFile(c() / "DATA" / ("S" + std::to_string(i) + ".TXT"),
                    programs::samples::Random(500, static_cast<unsigned>(i)));
  }

  struct Run {
    int status;
    std::string written;
    std::vector<Drawn> drawn;  // the progress lines that begin with `what`
  };

  Run Lha(std::string_view tail, const std::string& what, bool console_output = true) {
    ClockedTty tty(timer_);
    shell::NulInput in;
    shell::ConsoleOutput console(tty);
    shell::NulOutput nul;
    shell::Output& out = console_output ? static_cast<shell::Output&>(console) : nul;
    shell::ProgramContext context{*dos_, tty, in, out, calendar_, timer_, "lha", tail};
    Run run{programs::Lha(context), tty.written, {}};
    const std::regex figures(what + ": ([0-9,]+) of ([0-9,]+) bytes");
    for (const auto& [at, text] : tty.drawn) {
      std::smatch match;
      if (!std::regex_match(text, match, figures)) continue;
      run.drawn.push_back(Drawn{at, Number(match[1]), Number(match[2])});
    }
    return run;
  }

  std::string DosBytes(const std::string& path) {
    programs::DosFile file = programs::DosFile::Open(*dos_, path);
    std::string bytes(file.Size(), '\0');
    file.ReadFull(bytes);
    return bytes;
  }

  static std::uint64_t Number(std::string grouped) {
    std::erase(grouped, ',');
    return std::stoull(grouped);
  }

  // The screen without the progress line: its drawings taken out with the erasing that ends
  // them, so that a drawing left standing stays.
  static std::string WithoutProgress(const std::string& written, const std::string& what) {
    const std::regex line("(?:\r" + what + ": [0-9,]+ of [0-9,]+ bytes)+\r +\r");
    return std::regex_replace(written, line, "");
  }

  // From none to the whole, rising through at least `figures` counts, each new one at least
  // the interval after the one before, but for the whole, which is drawn when it is done.
  static void ExpectRisingToTheWhole(const std::vector<Drawn>& drawn, std::uint64_t whole,
                                     std::size_t figures) {
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().done, 0u);
    EXPECT_EQ(drawn.back().done, whole);
    std::size_t counts = 1;
    Drawn last = drawn.front();
    for (const Drawn& next : drawn) {
      EXPECT_EQ(next.total, whole);
      EXPECT_GE(next.done, last.done);
      if (next.done == last.done) continue;
      ++counts;
      if (next.done != whole) {
        EXPECT_GE(next.at - last.at, shell::ProgressLine::kInterval) << next.done;
      }
      last = next;
    }
    EXPECT_GE(counts, figures);
  }

  // The longest time between two counts drawn.
  static std::int64_t LongestWait(const std::vector<Drawn>& drawn) {
    std::int64_t longest = 0;
    for (std::size_t i = 1; i < drawn.size(); ++i) {
      if (drawn[i].done != drawn[i - 1].done)
        longest = std::max(longest, drawn[i].at - drawn[i - 1].at);
    }
    return longest;
  }

  static constexpr std::uint64_t kFileBytes = 100000 + 200000 + 30 * 500;
};

TEST_F(SlowLhaTest, AddingOntoASlowDriveCountsTheFilesBytesAndWritesTheSameArchive) {
  const Run slow = Lha("a /x a:\\big c:\\data\\*.*", "Adding to BIG.LZH");
  const Run fast = Lha("a /x b:\\big c:\\data\\*.*", "Adding to BIG.LZH");
  EXPECT_EQ(slow.status, 0) << slow.written;
  ExpectRisingToTheWhole(slow.drawn, kFileBytes, 5);
  // Large members as well: their data is written in blocks, each counted within a few turns
  // of the medium (a 100 KB member's data alone takes eleven): a block's FAT and directory entries
  // are written with it, each waiting for its sector to come round.
  EXPECT_LE(LongestWait(slow.drawn), 12 * SlowDevice::kTurnMicros);
  EXPECT_EQ(WithoutProgress(slow.written, "Adding to BIG.LZH"), fast.written);
  EXPECT_TRUE(fast.drawn.empty());
  EXPECT_TRUE(DosBytes("a:\\big.lzh") == DosBytes("b:\\big.lzh"));
}

TEST_F(SlowLhaTest, ExtractingFromASlowDriveCountsTheArchivesBytesOnEveryCoreOrOne) {
  ASSERT_EQ(Lha("a /x a:\\big c:\\data\\*.*", "").status, 0);
  ASSERT_EQ(Lha("a /x b:\\big c:\\data\\*.*", "").status, 0);
  fs::rename(c() / "DATA", c() / "ORIG");
  const std::uint64_t whole = dos_->Stat("a:\\big.lzh")->size;
  const Run fast = Lha("e /x b:big", "Extracting BIG.LZH");
  EXPECT_TRUE(fast.drawn.empty());
  fs::remove_all(c() / "DATA");
  for (const bool one_core : {true, false}) {
    std::optional<OneCore> pinned;
    if (one_core) {
      pinned.emplace();
      ASSERT_EQ(programs::UsableCores(), 1u);
    }
    const Run slow = Lha("e /x a:big", "Extracting BIG.LZH");
    EXPECT_EQ(slow.status, 0) << slow.written;
    // On one core the count follows the clock; workers may read all before the console's
    // thread looks.
    ExpectRisingToTheWhole(slow.drawn, whole, one_core ? 5 : 2);
    EXPECT_EQ(WithoutProgress(slow.written, "Extracting BIG.LZH"), fast.written);
    EXPECT_TRUE(ReadHostFile(c() / "DATA" / "NOTES.TXT") ==
                ReadHostFile(c() / "ORIG" / "NOTES.TXT"));
    fs::remove_all(c() / "DATA");
  }
}

// A drive that falters while the line is shown: the question is written where the line stood,
// and the line comes back below the answer. On one core, so that the console's own thread meets
// the fault and asks at once.
TEST_F(SlowLhaTest, AQuestionAboutTheDriveTakesTheLinesPlace) {
  ASSERT_EQ(Lha("a /x a:\\big c:\\data\\*.*", "").status, 0);
  fs::rename(c() / "DATA", c() / "ORIG");
  shell::Interpreter interpreter(*dos_, tty_, calendar_, timer_, {{"lha", programs::Lha}});
  // The extraction reads for some three seconds.
  slow_->FailAt(timer_.NowMicros() + 2'000'000, block::Fault::kGeneralFailure, 2);
  tty_.Type("R");
  {
    const OneCore pinned;
    interpreter.RunLine("lha e /x a:big");
  }
  const std::string question = "\r\nGeneral failure reading drive A\r\nAbort, Retry, Fail?R\r\n";
  const std::size_t at = tty_.written.find(question);
  ASSERT_NE(at, std::string::npos) << tty_.written;
  EXPECT_TRUE(std::regex_search(tty_.written.substr(0, at), std::regex("bytes\r +\r$")));
  EXPECT_EQ(tty_.written.substr(at + question.size()).rfind("\rExtracting BIG.LZH: ", 0), 0u);
  EXPECT_TRUE(ReadHostFile(c() / "DATA" / "NOTES.TXT") == ReadHostFile(c() / "ORIG" / "NOTES.TXT"));
}

// A fault met by the decoding threads, at times spread over the extraction: asked about on the
// console's thread as the fault it is, and a member decoded whole in spite of it (the fault met
// reading ahead of its data) is never decoded again, which would find its own file there.
TEST_F(SlowLhaTest, AFaultMetByAWorkerIsAskedAsItselfAndNoMemberIsDecodedTwice) {
  ASSERT_EQ(Lha("a /x a:\\big c:\\data\\*.*", "").status, 0);
  fs::rename(c() / "DATA", c() / "ORIG");
  shell::Interpreter interpreter(*dos_, tty_, calendar_, timer_, {{"lha", programs::Lha}});
  for (std::int64_t after = 400'000; after <= 3'200'000; after += 400'000) {
    slow_->FailAt(timer_.NowMicros() + after, block::Fault::kGeneralFailure, 2);
    tty_.Type("RRR");
    const std::size_t from = tty_.written.size();
    interpreter.RunLine("lha e /x a:big");
    const std::string screen = tty_.written.substr(from);
    EXPECT_EQ(screen.find("Overwrite"), std::string::npos) << after << screen;
    EXPECT_EQ(screen.find("Not ready"), std::string::npos) << after << screen;
    for (const auto& original : fs::directory_iterator(c() / "ORIG")) {
      const fs::path name = original.path().filename();
      EXPECT_TRUE(ReadHostFile(c() / "DATA" / name) == ReadHostFile(original.path()))
          << after << " " << name;
    }
    fs::remove_all(c() / "DATA");
  }
}

TEST_F(SlowLhaTest, ListingFromASlowDriveShowsTheLineOnlyWhenTheListingGoesElsewhere) {
  ASSERT_EQ(Lha("a /x a:\\big c:\\data\\*.*", "").status, 0);
  ASSERT_EQ(Lha("a /x b:\\big c:\\data\\*.*", "").status, 0);
  const std::uint64_t whole = dos_->Stat("a:\\big.lzh")->size;
  const Run into_nul = Lha("l a:big", "Reading BIG.LZH", false);
  ASSERT_FALSE(into_nul.drawn.empty());
  EXPECT_EQ(into_nul.drawn.back().done, whole);
  EXPECT_EQ(WithoutProgress(into_nul.written, "Reading BIG.LZH"), "");
  EXPECT_TRUE(Lha("l b:big", "Reading BIG.LZH", false).written.empty());
  const Run on_screen = Lha("l a:big", "Reading BIG.LZH");
  EXPECT_TRUE(on_screen.drawn.empty());
  EXPECT_NE(on_screen.written.find("NOTES.TXT"), std::string::npos);
}

}  // namespace
}  // namespace platform::testing
