// SPDX-License-Identifier: MIT
// Diskettes swapped at chosen moments while copy, lha a, slice and splice write to drive A:.
// A hand swaps at looks at the drive that the seed picks (at most a few times), so that a seed
// always gives the same run; the questions the tools and the drive ask are answered as a hand
// would: the diskette wanted back is put in and Retry pressed, or, once in a run, Fail is
// pressed with the other diskette left in. Whatever happens, every diskette ends holding the
// whole file or none of it, and the diskettes the file was never made on are left as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <random>

#include "platform/core/calendar.h"
#include "platform/core/timer.h"
#include "platform/diskette/diskette_box.h"
#include "platform/dos/host_dos.h"
#include "platform/programs/archiver/archiver.h"
#include "platform/programs/common/crc.h"
#include "platform/programs/slicing/piece.h"
#include "platform/programs/slicing/slicing.h"
#include "platform/shell/interpreter.h"
#include "tests/platform/diskette/diskette_files.h"
#include "tests/platform/dos/hooked_drive.h"
#include "tests/platform/programs/archiver/samples.h"
#include "tests/support/host_files.h"

namespace platform::programs {
namespace {

namespace fs = std::filesystem;
using diskette::DisketteType;
using Contents = std::map<std::string, std::string>;  // file name -> bytes

constexpr int kMostSwaps = 4;
constexpr unsigned kLongestGap = 12;  // looks at the drive between two swaps, at most
constexpr unsigned kSeeds = 8;

// The console of the tools: what they write collects; each key they wait for is asked of
// `answer`.
class AnsweringTty final : public Tty {
 public:
  explicit AnsweringTty(std::function<std::string()> answer) : answer_(std::move(answer)) {}
  void Write(std::string_view text) override { written += text; }
  void WriteGlyphs(std::string_view text) override { written += text; }
  std::string ReadKey() override { return answer_(); }
  std::string ReadLine(std::size_t) override { return ""; }
  std::string written;

 private:
  std::function<std::string()> answer_;
};

class SwapStress : public ::testing::Test {
 protected:
  SwapStress() : box_(temp_.path() / "A", testing::TestStore()), tty_([this] { return Answer(); }) {
    fs::create_directories(C());
    for (const char* label : {"SW1", "SW2", "SW3"}) box_.Create(label, DisketteType::k1440K);
    box_.Insert("SW1");
    std::map<char, std::unique_ptr<dos::Drive>> drives;
    drives['A'] = std::make_unique<testing::HookedDrive>(diskette::MakeBoxDrive(box_), on_look_);
    drives['C'] = dos::MakeFolderDrive(C(), false);
    dos_ = dos::MakeHostDos(std::move(drives), [this] { return calendar_.Now(); });
    interpreter_ = std::make_unique<shell::Interpreter>(
        *dos_, tty_, calendar_, timer_,
        shell::ProgramTable{{"lha", Lha}, {"slice", Slice}, {"splice", Splice}});
    on_look_ = [this] { Look(); };
  }
  void TearDown() override {
    EXPECT_GT(asked_back_, 0) << "no swap came in the middle of a write in any run";
  }

  fs::path C(const std::string& relative = "") const { return temp_.path() / "C" / relative; }
  testing::DisketteFiles Diskette(const std::string& label) { return {box_, label}; }
  static void Write(const fs::path& path, const std::string& bytes) {
    testing::WriteHostFile(path, bytes);
  }
  static std::string Read(const fs::path& path) { return testing::ReadHostFile(path); }
  void Run(const std::string& line) { interpreter_->RunLine(line); }
  // The end of what the tools wrote, for a failure's message.
  std::string Screen() const {
    const std::size_t shown = std::min<std::size_t>(tty_.written.size(), 2000);
    return tty_.written.substr(tty_.written.size() - shown);
  }

  Contents ContentsOf(const std::string& label) {
    Contents contents;
    auto files = Diskette(label);
    for (const std::string& name : files.List()) contents[name] = files.Read(name);
    return contents;
  }

  std::size_t Count(const std::string& label) { return Diskette(label).List().size(); }

  // Arms the hand with `seed`: once `armed` holds (the file was made on the first diskette), it
  // swaps at looks at the drive the seed picks.
  void StartSwapping(unsigned seed, std::function<bool()> armed) {
    std::lock_guard lock(hand_mutex_);
    random_.seed(seed);
    armed_ = std::move(armed);
    failed_once_ = false;
    swaps_ = 0;
    looks_ = 0;
    next_swap_ = 1 + random_() % kLongestGap;
  }
  void StopSwapping() {
    std::lock_guard lock(hand_mutex_);
    armed_ = nullptr;
  }

  // Before each look at drive A:: on the chosen ones, another diskette than the one in it.
  void Look() {
    std::lock_guard lock(hand_mutex_);
    if (!armed_ || swaps_ >= kMostSwaps || !armed_()) return;
    if (++looks_ < next_swap_) return;
    const std::string in = box_.Inserted().value_or("");
    std::string other;
    do other = "SW" + std::to_string(1 + random_() % 3);
    while (other == in);
    box_.Insert(other);
    ++swaps_;
    next_swap_ = looks_ + 1 + random_() % kLongestGap;
  }

  // A key is wanted: for the drive's question, the diskette it waits for goes back in and
  // Retry is pressed (or, once in a run, Fail); a tool's own question gets `next_diskette_`.
  std::string Answer() {
    std::lock_guard lock(hand_mutex_);
    if (const auto awaited = dos_->AwaitedVolume('A')) {
      ++asked_back_;
      // Giving up leaves the other diskette in the drive: what follows must not touch it.
      const bool fail = !failed_once_ && random_() % 3 == 0;
      failed_once_ = failed_once_ || fail;
      if (!fail) box_.Insert(*awaited);
      return fail ? "f" : "r";
    }
    if (tty_.written.ends_with("Abort, Retry, Fail?")) return "r";
    if (next_diskette_) box_.Insert(next_diskette_());
    return " ";
  }

  // The whole `bytes` or nothing under `name` on the first diskette, nothing else new there,
  // and the other two exactly as they were.
  void ExpectWholeOrNone(const std::string& name, const std::string& bytes,
                         const std::map<std::string, Contents>& before, unsigned seed) {
    const Contents first = ContentsOf("SW1");
    for (const auto& [file, data] : first) {
      if (file == name) {
        EXPECT_TRUE(data == bytes) << "seed " << seed << ": " << file << " holds " << data.size()
                                   << " of " << bytes.size() << " bytes\n"
                                   << Screen();
      } else {
        EXPECT_TRUE(before.at("SW1").count(file))
            << "seed " << seed << ": " << file << " left behind\n"
            << Screen();
      }
    }
    for (const char* label : {"SW2", "SW3"})
      EXPECT_TRUE(ContentsOf(label) == before.at(label))
          << "seed " << seed << ": " << label << " changed\n"
          << Screen();
  }

  // Runs `line` with the first diskette in the drive and the others holding `decoy` under
  // `name`, the hand swapping once a new file shows on the first diskette.
  void Stress(const std::string& line, const std::string& name, const std::string& bytes,
              unsigned seed) {
    std::map<std::string, Contents> before;
    for (const char* label : {"SW1", "SW2", "SW3"}) {
      Diskette(label).Clear();
      if (std::string(label) != "SW1")
        Diskette(label).Write(name, std::string("decoy of ") + label);
      before[label] = ContentsOf(label);
    }
    box_.Insert("SW1");
    StartSwapping(seed, [this] { return Count("SW1") > 0; });
    Run(line);
    StopSwapping();
    ExpectWholeOrNone(name, bytes, before, seed);
  }

  testing::TempFolder temp_;
  diskette::DisketteBox box_;
  AnsweringTty tty_;
  std::function<void()> on_look_;
  VirtualTimer timer_;
  Calendar calendar_{timer_, DateTime{2026, 12, 21, 10, 30, 0}};
  std::unique_ptr<dos::Dos> dos_;
  std::unique_ptr<shell::Interpreter> interpreter_;

  std::mutex hand_mutex_;
  std::mt19937 random_;
  std::function<bool()> armed_;
  int swaps_ = 0;
  unsigned looks_ = 0, next_swap_ = 0;
  bool failed_once_ = false;
  std::function<std::string()> next_diskette_;
  int asked_back_ = 0;  // how often a diskette was asked for back, over the seeds
};

TEST_F(SwapStress, Copy) {
  const std::string data = samples::Random(1200000, 3);
  Write(C("BIG.DAT"), data);
  for (unsigned seed = 1; seed <= kSeeds; ++seed)
    Stress("copy c:\\big.dat a:", "BIG.DAT", data, seed);
}

TEST_F(SwapStress, LhaAdd) {
  Write(C("data/ONE.BIN"), samples::Random(300000, 5));
  Write(C("data/TWO.TXT"), samples::Text(300000));
  Run("lha a /x REF c:\\data\\*.*");
  const std::string archive = Read(C("REF.LZH"));
  ASSERT_GT(archive.size(), 300000u);
  Run("a:");
  for (unsigned seed = 1; seed <= kSeeds; ++seed)
    Stress("lha a /x BIG c:\\data\\*.*", "BIG.LZH", archive, seed);
}

TEST_F(SwapStress, Splice) {
  const std::string data = samples::Random(650000, 9);
  PieceHeader header;
  header.archive_name = "BIG.LZH";
  header.last = true;
  header.length = static_cast<std::uint32_t>(data.size());
  header.crc = header.total_crc = Crc32(0, Bytes(data.data(), data.size()));
  header.total_length = data.size();
  const std::string piece = EncodePieceHeader(header) + data;
  Run("a:");
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    // The one piece lies on the first diskette, which the joined file goes to as well.
    Diskette("SW1").Clear();
    Diskette("SW1").Write("BIG.L01", piece);
    std::map<std::string, Contents> before;
    for (const char* label : {"SW2", "SW3"}) {
      Diskette(label).Clear();
      Diskette(label).Write("BIG.LZH", std::string("decoy of ") + label);
      before[label] = ContentsOf(label);
    }
    before["SW1"] = ContentsOf("SW1");
    box_.Insert("SW1");
    next_diskette_ = [] { return std::string("SW1"); };
    StartSwapping(seed, [this] { return Count("SW1") > 1; });
    Run("splice a:");
    StopSwapping();
    ExpectWholeOrNone("BIG.LZH", data, before, seed);
  }
}

TEST_F(SwapStress, Slice) {
  const std::string archive = samples::Random(2000000, 13);
  Write(C("BIG.LZH"), archive);
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    for (const char* label : {"SW1", "SW2", "SW3"}) Diskette(label).Clear();
    box_.Insert("SW1");
    // Every diskette the tool asks for in turn, whatever the hand did meanwhile.
    int asked = 1;
    next_diskette_ = [&asked] { return "SW" + std::to_string(1 + asked++ % 3); };
    StartSwapping(seed, [this] { return Count("SW1") > 0; });
    Run("slice c:\\big.lzh a:");
    StopSwapping();
    // Each piece on a diskette is whole: its header sound and its data what the header records.
    for (const char* label : {"SW1", "SW2", "SW3"}) {
      for (const auto& [file, bytes] : ContentsOf(label)) {
        const auto decoded = DecodePieceHeader(Bytes(bytes.data(), bytes.size()));
        ASSERT_TRUE(decoded) << "seed " << seed << ": " << label << " " << file;
        EXPECT_EQ(bytes.size(), kPieceHeaderSize + decoded->length)
            << "seed " << seed << ": " << label << " " << file;
        EXPECT_EQ(Crc32(0, Bytes(bytes.data() + kPieceHeaderSize, bytes.size() - kPieceHeaderSize)),
                  decoded->crc)
            << "seed " << seed << ": " << label << " " << file;
      }
    }
  }
  next_diskette_ = nullptr;
}

}  // namespace
}  // namespace platform::programs
