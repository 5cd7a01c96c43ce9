// SPDX-License-Identifier: MIT
#include "platform/dos/storage.h"

#include "platform/core/errors.h"
#include "platform/dos/dos_path.h"

namespace platform::dos {

// Walks path parts down from a root through the caller's `find`, and checks names for new files. A
// missing last part still succeeds, with an empty entry and its folder filled in, so a caller can
// tell where it would go; a missing or non-folder part before it fails.
Stored<Walked> WalkDown(std::string root, const std::vector<std::string>& parts,
                        const std::function<Stored<std::optional<StoredEntry>>(
                            const std::string& folder, std::string_view name)>& find) {
  Walked walked;
  walked.folder = std::move(root);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto entry = find(walked.folder, parts[i]);
    if (!entry.ok()) return Stored<Walked>::Failed(doserr::kPathNotFound);
    if (i + 1 == parts.size()) {
      walked.entry = std::move(*entry);
      break;
    }
    if (!*entry || !(*entry)->directory) return Stored<Walked>::Failed(doserr::kPathNotFound);
    walked.folder = std::move((*entry)->place);
    walked.short_folder = InFolder(walked.short_folder, (*entry)->short_name);
  }
  return walked;
}

bool ValidNewName(std::string_view name) {
  // Unsigned, so that codes above 127 pass instead of counting as negative.
  for (unsigned char c : name)
    if (c < 32 || std::string_view("\"*?<>|:").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  return !name.empty();
}

}  // namespace platform::dos
