// SPDX-License-Identifier: MIT
// A DOS path found on the medium in its drive: the folder that holds its last part, and that
// part's entry when it exists, as the medium's storage found them. Walking down uses only
// entries of the drive's folders, so a path can never name a place outside them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_path.h"
#include "platform/dos/drive.h"

namespace platform::dos {

struct Located {
  Volume volume;
  DosPath path;
  std::string folder;                // holds the last part (for the root: the root itself)
  std::optional<StoredEntry> entry;  // the last part, when it exists
  std::string short_folder;          // the folders' 8.3 names from the root: "DATA\SUB"
  bool IsRoot() const { return path.parts.empty(); }
  // The place of what the path names.
  const std::string& Place() const { return IsRoot() ? folder : entry->place; }
  // `name` in the folder, by the 8.3 names from the root: "DATA\SUB\NAME".
  std::string ShortPathOf(std::string_view name) const { return InFolder(short_folder, name); }
};

// Throws DosError 3 when a folder on the way is missing.
Located LocateOnVolume(DosPath path, Volume volume, std::string_view subject);
// The place a new file or folder at `at` takes: upper-case 8.3 on a diskette, as typed
// elsewhere. DosError 5 for a name DOS does not allow.
std::string NewPlace(const Located& at, std::string_view subject);

// The directory entry of `entry`, as Find and Stat give it; nothing when it is gone.
std::optional<DirEntry> Describe(const Volume& volume, const StoredEntry& entry);
// Whether the object at `place` is read-only, which keeps writers out whoever the host user is.
bool IsReadOnly(const Volume& volume, const std::string& place);
// Whether the name of the file `origin` names still leads to the file itself.
bool StillNamed(const Volume& volume, const FileOrigin& origin);
// Makes `place` a link to `target`, as Dos::MakeLink says: `existing` is the entry there now.
void MakeLinkAt(const Volume& volume, const std::string& place,
                const std::optional<StoredEntry>& existing, std::string_view target,
                std::int64_t unix_time, bool replace, std::string_view subject);
// The value of a storage's call; unless it succeeded, throws DosError with its code (or `as`,
// when given, for anything but a fault of the medium).
template <typename T>
T Take(Stored<T> stored, std::string_view subject, int as = 0) {
  if (!stored.ok())
    throw DosError(as && !doserr::Critical(stored.code()) ? as : stored.code(),
                   std::string(subject));
  return std::move(*stored);
}

}  // namespace platform::dos
