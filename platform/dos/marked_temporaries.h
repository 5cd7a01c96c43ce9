// SPDX-License-Identifier: MIT
// The DOS services' temporaries: the objects programs marked for removal, kept in their journal
// (temporaries.h), and the clean-up that removes those on the media now in their drives.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/dos/dos.h"
#include "platform/dos/path_resolver.h"
#include "platform/dos/temporaries.h"

namespace platform::dos {

class MarkedTemporaries {
 public:
  // `journal`: where the marks outlive the process (nothing: kept in memory only).
  MarkedTemporaries(PathResolver& drives, std::optional<std::filesystem::path> journal);

  // As Dos::MarkTemporary, UnmarkTemporary and RemoveTemporaries say.
  void Mark(const FileOrigin& origin);
  void Unmark(const FileOrigin& origin);
  void RemoveAll();
  // Removes what runs before this one marked and left on drive `drive` (every drive: nothing),
  // where its medium is in the drive now: a run killed in the middle of writing a file leaves
  // it, and its mark, until the machine sees that medium again. A mark stays until its object
  // is removed or gone.
  void RemoveLeftOvers(std::optional<char> drive = std::nullopt);

 private:
  // Removes the marked objects of `marked` whose media are in their drives, and drops their
  // marks, and those of objects no longer there.
  void Remove(std::vector<Temporary> marked);
  // The birth of the object the origin names, looked up by its path; 0 when not told.
  std::int64_t BirthOf(const FileOrigin& origin);
  // A file, or a folder with all it holds; false when not all of it could be removed.
  bool RemoveWhole(const Volume& volume, const std::string& path, const StoredInfo& info);

  PathResolver& drives_;
  TemporaryLedger ledger_;
};

}  // namespace platform::dos
