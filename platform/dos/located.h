// A DOS path found on the medium in its drive: the host folder that holds its last part, and
// that part's entry when it exists. Walking down uses only entries of the drive's folders, so
// a path can never name a host place outside them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dir_index_cache.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive.h"

namespace platform::dos {

struct Located {
  Volume volume;
  DosPath path;
  std::filesystem::path folder;          // holds the last part (for the root: the root itself)
  std::optional<IndexEntry> entry;       // the last part, when it exists
  std::vector<std::string> short_parts;  // the folders' 8.3 names from the root
  bool IsRoot() const { return path.parts.empty(); }
  std::filesystem::path Host() const { return IsRoot() ? folder : folder / entry->host; }
};

// Throws DosError 3 when a folder on the way is missing.
Located LocateOnVolume(IndexCache& cache, DosPath path, Volume volume, const std::string& subject);
// The entry `name` (a DOS name, any case) of a folder of the volume, when there is one, and
// every entry of it; DosError 3 when it cannot be read.
std::optional<IndexEntry> FindEntry(IndexCache& cache, const std::filesystem::path& folder,
                                    const Volume& volume, std::string_view name);
std::vector<IndexEntry> ListEntries(IndexCache& cache, const std::filesystem::path& folder,
                                    const Volume& volume);
// The host name a new file or folder at `at` gets: upper-case 8.3 on a diskette, as typed
// elsewhere. DosError 5 for a name DOS does not allow.
std::string NewHostName(const Located& at, std::string_view subject);

}  // namespace platform::dos
