// libFuzzer target over the LZH reader: the bytes are read as an archive in memory, then
// extracted by `lha e /x` into a scratch drive. A crash, a sanitizer report or a file written
// outside the scratch drive's OUT folder is a finding.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/core/calendar.h"
#include "platform/core/timer.h"
#include "platform/dos/host_dos.h"
#include "platform/programs/archiver/archiver.h"
#include "platform/programs/archiver/lzh_reader.h"
#include "platform/shell/streams.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

class QuietTty final : public Tty {
 public:
  void Write(std::string_view) override {}
  void WriteGlyphs(std::string_view) override {}
  // Every question is answered no.
  std::string ReadKey() override { return "N"; }
  std::string ReadLine(std::size_t) override { return ""; }
};

// Members larger than this are read in memory only: a few bytes of a compressed stream may
// claim gigabytes.
constexpr std::uint64_t kLargestExtracted = 1 << 20;
constexpr int kMostMembers = 4096;

// Reads every member in memory; false when one is too large to extract as well.
bool ReadInMemory(const std::string& bytes) {
  bool small = true;
  try {
    programs::MemorySource source(bytes);
    programs::LzhReader reader(source);
    programs::MemberInfo info;
    char buffer[4096];
    for (int members = 0; members < kMostMembers && reader.Next(info); ++members) {
      if (info.size > kLargestExtracted) {
        small = false;
        continue;
      }
      while (reader.Read(buffer) != 0) {
      }
    }
  } catch (const programs::LzhError&) {
  }
  return small;
}

struct Scratch {
  fs::path root;
  std::unique_ptr<dos::Dos> dos;
  VirtualTimer timer;
  Calendar calendar{timer, DateTime{2026, 12, 21, 10, 0, 0}};

  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "quelm-lzh-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    std::map<char, std::unique_ptr<dos::Drive>> drives;
    drives['C'] = dos::MakeFolderDrive(root, false);
    dos = dos::MakeHostDos(std::move(drives), [this] { return calendar.Now(); });
  }
  ~Scratch() { fs::remove_all(root); }
};

// Anything but the archive and OUT at the scratch drive's root was written outside the
// current directory.
void CheckNothingOutside(const fs::path& root) {
  for (const auto& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name != "F.LZH" && name != "OUT") __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!ReadInMemory(bytes)) return 0;
  std::ofstream(scratch.root / "F.LZH", std::ios::binary | std::ios::trunc) << bytes;
  fs::remove_all(scratch.root / "OUT");
  fs::create_directory(scratch.root / "OUT");
  scratch.dos->ChangeDirectory("\\OUT");
  QuietTty console;
  shell::NulInput in;
  shell::NulOutput out;
  const std::string tail = "e /x \\F.LZH";
  shell::ProgramContext context{*scratch.dos,     console,       in,    out,
                                scratch.calendar, scratch.timer, "lha", tail};
  programs::Lha(context);
  scratch.dos->ChangeDirectory("\\");
  CheckNothingOutside(scratch.root);
  return 0;
}
