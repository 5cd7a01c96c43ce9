// Diskettes swapped at random moments while copy, lha a, slice and splice write to drive A:.
// A second thread swaps (seeded, at most a few times, within a bounded time); the questions
// the tools and the drive ask are answered as a hand would: the diskette wanted back is put
// in and Retry pressed, or, once in a run, Fail is pressed with the other diskette left in.
// Whatever happens, every diskette ends holding the whole file or none of it, and the diskettes the
// file was never made on are left as they were.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "platform/programs/archiver/crc.h"
#include "platform/programs/slicing/piece.h"
#include "tests/platform/programs/archiver/machine_fixture.h"

namespace platform::programs {
namespace {

using diskette::DisketteType;
using Contents = std::map<std::string, std::string>;  // file name -> bytes

constexpr int kMostSwaps = 4;
constexpr auto kLongestRun = std::chrono::seconds(3);
constexpr unsigned kSeeds = 8;

class SwapStress : public ArchiverMachine {
 protected:
  void SetUp() override {
    ArchiverMachine::SetUp();
    for (const char* label : {"SW1", "SW2", "SW3"}) Box().Create(label, DisketteType::k1440K);
    Box().Insert("SW1");
    OnKey([this] { Answer(); });
  }
  void TearDown() override {
    StopSwapping();
    EXPECT_GT(asked_back_, 0) << "no swap came in the middle of a write in any run";
    ArchiverMachine::TearDown();
  }

  fs::path Files(const std::string& label) { return DisketteFile(label, ""); }
  Contents ContentsOf(const std::string& label) {
    Contents contents;
    for (const auto& entry : fs::directory_iterator(Files(label)))
      contents[entry.path().filename().string()] = Read(entry.path());
    return contents;
  }

  std::size_t Count(const std::string& label) {
    std::error_code error;
    std::size_t count = 0;
    for (fs::directory_iterator it(Files(label), error), end; !error && it != end;
         it.increment(error))
      ++count;
    return count;
  }

  // Starts the hand once `armed` holds (the file was made on the first diskette), with `seed`.
  void StartSwapping(unsigned seed, std::function<bool()> armed) {
    random_.seed(seed);
    failed_once_ = false;
    stop_ = false;
    swaps_ = 0;
    hand_ = std::thread([this, armed = std::move(armed), seed] {
      std::mt19937 local(seed * 7919u + 1);
      const auto end = std::chrono::steady_clock::now() + kLongestRun;
      while (!stop_ && swaps_ < kMostSwaps && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::microseconds(local() % 300));
        std::lock_guard lock(hand_mutex_);
        if (stop_ || !armed()) continue;
        // Another diskette than the one in the drive.
        const std::string in = Box().Inserted().value_or("");
        std::string other;
        do other = "SW" + std::to_string(1 + local() % 3);
        while (other == in);
        Box().Insert(other);
        ++swaps_;
      }
    });
  }
  void StopSwapping() {
    stop_ = true;
    if (hand_.joinable()) hand_.join();
  }

  // A key is wanted: for the drive's question, the diskette it waits for goes back in and
  // Retry is pressed (or, once in a run, Fail); a tool's own question gets `next_diskette_`.
  void Answer() {
    std::lock_guard lock(hand_mutex_);
    if (const auto awaited = machine_->dos().AwaitedVolume('A')) {
      ++asked_back_;
      // Giving up leaves the other diskette in the drive: what follows must not touch it.
      const bool fail = !failed_once_ && random_() % 3 == 0;
      failed_once_ = failed_once_ || fail;
      if (!fail) Box().Insert(*awaited);
      keys_.push_back(fail ? "f" : "r");
      return;
    }
    if (Screen().find("Abort, Retry, Fail?") != std::string::npos) {
      keys_.push_back("r");
      return;
    }
    if (next_diskette_) Box().Insert(next_diskette_());
    keys_.push_back(" ");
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
      fs::remove_all(Files(label));
      fs::create_directories(Files(label));
      if (std::string(label) != "SW1") Write(Files(label) / name, std::string("decoy of ") + label);
      before[label] = ContentsOf(label);
    }
    Box().Insert("SW1");
    StartSwapping(seed, [this] { return Count("SW1") > 0; });
    Run(line);
    StopSwapping();
    ExpectWholeOrNone(name, bytes, before, seed);
  }

  std::mt19937 random_;
  bool failed_once_ = false;
  std::function<std::string()> next_diskette_;
  std::mutex hand_mutex_;
  std::thread hand_;
  std::atomic<bool> stop_{false};
  std::atomic<int> swaps_{0};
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
    fs::remove_all(Files("SW1"));
    Write(Files("SW1") / "BIG.L01", piece);
    std::map<std::string, Contents> before;
    for (const char* label : {"SW2", "SW3"}) {
      fs::remove_all(Files(label));
      Write(Files(label) / "BIG.LZH", std::string("decoy of ") + label);
      before[label] = ContentsOf(label);
    }
    before["SW1"] = ContentsOf("SW1");
    Box().Insert("SW1");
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
    for (const char* label : {"SW1", "SW2", "SW3"}) {
      fs::remove_all(Files(label));
      fs::create_directories(Files(label));
    }
    Box().Insert("SW1");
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
