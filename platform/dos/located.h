// SPDX-License-Identifier: MIT
// A DOS path found on the medium in its drive: the host folder that holds its last part, and
// that part's entry when it exists. Walking down uses only entries of the drive's folders, so
// a path can never name a host place outside them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dir_index_cache.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive.h"
#include "platform/dos/host_path.h"

namespace platform::dos {

struct Located {
  Volume volume;
  DosPath path;
  std::string folder;               // holds the last part (for the root: the root itself)
  std::optional<IndexEntry> entry;  // the last part, when it exists
  std::string short_folder;         // the folders' 8.3 names from the root: "DATA\SUB"
  bool IsRoot() const { return path.parts.empty(); }
  std::string Host() const { return IsRoot() ? folder : JoinHost(folder, entry->host); }
  // `name` in the folder, by the 8.3 names from the root: "DATA\SUB\NAME".
  std::string ShortPathOf(std::string_view name) const { return InFolder(short_folder, name); }
};

// Throws DosError 3 when a folder on the way is missing.
Located LocateOnVolume(IndexCache& cache, DosPath path, Volume volume, std::string_view subject);
// The entry `name` (a DOS name, any case) of a folder of the volume, when there is one, and
// every entry of it; DosError 3 when it cannot be read.
std::optional<IndexEntry> FindEntry(IndexCache& cache, const std::string& folder,
                                    const Volume& volume, std::string_view name);
std::vector<IndexEntry> ListEntries(IndexCache& cache, const std::string& folder,
                                    const Volume& volume);
// The host name a new file or folder at `at` gets: upper-case 8.3 on a diskette, as typed
// elsewhere. DosError 5 for a name DOS does not allow.
std::string NewHostName(const Located& at, std::string_view subject);

// The directory entry of `entry` in `folder`, as Find and Stat give it; nothing when it is gone.
std::optional<DirEntry> Describe(const Volume& volume, const std::string& folder,
                                 const IndexEntry& entry);
// Whether the object at `path` is read-only, which keeps writers out whoever the host user is.
bool IsReadOnly(const Volume& volume, const std::string& path);
// Whether the name of the file `origin` names still leads to the file itself.
bool StillNamed(const Volume& volume, const FileOrigin& origin);
// Throws DosError `code` (or `as`, when given, for anything but a medium not ready) unless the
// storage's call succeeded (0).
void CheckStored(int code, std::string_view subject, int as = 0);

}  // namespace platform::dos
