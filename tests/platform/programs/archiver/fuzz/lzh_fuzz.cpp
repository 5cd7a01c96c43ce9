// SPDX-License-Identifier: MIT
// libFuzzer target over the LZH reader: the bytes are read as an archive in memory, then
// extracted by `lha e /x` on a scratch machine's drive C:. A crash, a sanitizer report, a file
// written outside C:'s OUT folder, or a file in OUT that is not a member decoded in memory under
// that member's name is a finding.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/cp437.h"
#include "platform/programs/archiver/archiver.h"
#include "platform/programs/archiver/lzh_reader.h"
#include "platform/programs/archiver/member_names.h"
#include "tests/support/fuzz_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// Members larger than this are read in memory only: a few bytes of a compressed stream may
// claim gigabytes.
constexpr std::uint64_t kLargestExtracted = 1 << 20;
constexpr int kMostMembers = 4096;

// A file member read whole in memory: its data, and the names lha e may give its file under
// OUT (host paths with '/', upper case): its DOS name, or its stored host name.
struct Decoded {
  std::vector<std::string> names;
  std::string data;
};

std::string Folded(std::string path) {
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  });
  return path;
}

// A folder is made by its DOS name, or by its host name where the header's are the host's and
// DOS cannot give it back.
std::vector<std::string> NamesOf(const programs::MemberInfo& info) {
  const auto safe = programs::SafeDosComponents(info.path, true, info.OwnName(), info.host_names);
  if (!safe) return {};
  std::string folder;
  for (std::size_t i = 0; i + 1 < safe->components.size(); ++i)
    folder += (info.host_names && !programs::DosHoldsHostName(safe->host[i])
                   ? safe->host[i]
                   : cp437::ToUtf8(safe->components[i])) +
              "/";
  return {Folded(folder + cp437::ToUtf8(safe->components.back())),
          Folded(folder + safe->host.back())};
}

// Every file member whose data reads whole and sound in memory; nothing when one is too large
// to extract as well, or there are too many.
std::optional<std::vector<Decoded>> ReadInMemory(const std::string& bytes) {
  std::vector<Decoded> members;
  try {
    programs::MemorySource source(bytes);
    programs::LzhReader reader(source);
    programs::MemberInfo info;
    char buffer[4096];
    for (int count = 0; reader.Next(info); ++count) {
      if (count == kMostMembers || info.size > kLargestExtracted) return std::nullopt;
      if (info.directory || info.link) continue;
      Decoded member{NamesOf(info), {}};
      try {
        while (const std::size_t n = reader.Read(buffer)) member.data.append(buffer, n);
        members.push_back(std::move(member));
      } catch (const programs::LzhError&) {
      }
    }
  } catch (const programs::LzhError&) {
  }
  return members;
}

// Each file lha e wrote holds the data of a member decoded in memory under its name.
void CheckEachFileIsItsMember(const fs::path& out, const std::vector<Decoded>& members) {
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = Folded(fs::relative(entry.path(), out).string());
    const std::string data = testing::ReadHostFile(entry.path());
    const bool found = std::any_of(members.begin(), members.end(), [&](const Decoded& member) {
      return member.data == data &&
             std::find(member.names.begin(), member.names.end(), name) != member.names.end();
    });
    if (!found) __builtin_trap();
  }
}

// Anything but the archive and OUT at the drive's root was written outside the current
// directory.
void CheckNothingOutside(const fs::path& root) {
  for (const auto& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name != "F.LZH" && name != "OUT") __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::FuzzMachine machine("lzh-fuzz", {{'C', false}});
  const fs::path c = machine.Folder('C');
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto members = ReadInMemory(bytes);
  if (!members) return 0;
  std::ofstream(c / "F.LZH", std::ios::binary | std::ios::trunc) << bytes;
  fs::remove_all(c / "OUT");
  fs::create_directory(c / "OUT");
  machine.dos().ChangeDirectory("\\OUT");
  // Every question is answered no.
  testing::FuzzConsole console("N");
  machine.Run(programs::Lha, "lha", "e /x \\F.LZH", console);
  machine.dos().ChangeDirectory("\\");
  CheckNothingOutside(c);
  CheckEachFileIsItsMember(c / "OUT", *members);
  return 0;
}
