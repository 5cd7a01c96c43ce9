// SPDX-License-Identifier: MIT
// The listings lha keeps of the archives it has read through, as a disk cache keeps what it
// read: of each archive, known by its medium, its host object, its size and its time, where
// the header of each file or link member starts under its 8.3 name, and its links. lha e finds
// a member named on its command line there without walking the archive's headers again.
// Nothing kept is taken on trust: the header is read again where the listing puts it and must
// be the very one listed, and a name the listing lacks is looked for in the archive itself.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/programs/archiver/lzh_reader.h"

namespace platform::programs {

// An archive as the machine knows it: another medium, another host object (or the same one
// made anew), another size or another time is another archive.
struct ArchiveKey {
  std::string volume;  // the medium's identity
  std::uint64_t device = 0;
  std::uint64_t object = 0;
  std::int64_t birth = 0;
  std::uint64_t size = 0;
  dos::FileStamp stamp;
  friend bool operator==(const ArchiveKey&, const ArchiveKey&) = default;
};

// The key of the archive open as `handle`, of `size` bytes.
ArchiveKey KeyOf(dos::Dos& dos, dos::Handle handle, std::uint64_t size);

// One archive's file and link members by their 8.3 names, and its links, as the headers were
// walked.
class ArchiveListing {
 public:
  // 32 bytes a member: 3 MB for an archive of 100,000 files.
  struct File {
    std::array<char, 12> name{};  // the 8.3 name, NUL after a shorter one
    std::uint64_t header_offset = 0;
    std::uint64_t fingerprint = 0;  // of the member as listed (see Fingerprint)
  };

  // In archive order: a file or link member with the 8.3 name the listing gave it; a link also
  // by AddLink, for LinksBefore.
  void AddFile(const MemberInfo& info, std::string_view short_name);
  void AddLink(const MemberInfo& info);
  // Once every member is in: the files in the order of their names, for Find.
  void Sort();

  // After Sort.
  const File* Find(std::string_view short_name) const;
  // The paths of the links whose headers come before `header_offset`.
  std::vector<std::string> LinksBefore(std::uint64_t header_offset) const;

  // Everything the header tells of the member and where it stands, in one figure: a header
  // read again from the same place gives the same figure only when it is the same member.
  static std::uint64_t Fingerprint(const MemberInfo& info);

 private:
  std::deque<File> files_;                                    // grows with no copy of what it holds
  std::vector<std::pair<std::uint64_t, std::string>> links_;  // header offset, path
};

class KeptListings {
 public:
  // The listing kept of the archive `key` names, or null.
  const ArchiveListing* Find(const ArchiveKey& key);
  // Keeps the listing of an archive whose headers were walked to its end, in the place of the
  // one read longest ago when as many are kept as a cache holds.
  void Keep(const ArchiveKey& key, ArchiveListing listing);

 private:
  static constexpr std::size_t kArchives = 4;
  std::list<std::pair<ArchiveKey, ArchiveListing>> kept_;  // the one used last first
};

}  // namespace platform::programs
