// SPDX-License-Identifier: MIT
// Files named by their exact host names, which no DOS path holds (':' '?' '"' '|' '\\', a
// control character, a trailing dot...): looked up and renamed to in a folder named by its
// DOS path, on media that keep such names (not a diskette's 8.3 FAT).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/path_resolver.h"

namespace platform::dos {

class HostNames {
 public:
  explicit HostNames(PathResolver& drives) : drives_(drives) {}

  // As Dos::StatHostName, HoldsHostNames, MakeDirectoryHostName and RenameOriginToHostName say.
  std::optional<DirEntry> Stat(std::string_view folder, std::string_view host_name);
  bool HeldIn(std::string_view folder);
  void MakeFolder(std::string_view folder, std::string_view host_name, std::int64_t unix_time);
  void RenameOriginTo(const FileOrigin& origin, std::string_view folder, std::string_view host_name,
                      bool replace);
  // As Dos::MakeLink with a host name.
  void MakeLink(std::string_view folder, std::string_view host_name, std::string_view target,
                std::int64_t unix_time, bool replace);

 private:
  // The folder `folder` for an entry named `host_name` exactly; DosError 5 for a name that is
  // no safe single host name.
  Located FolderFor(std::string_view folder, std::string_view host_name, bool writing,
                    const FileOrigin* bound = nullptr);
  // The entry of that host name; DosError 3 with `subject` when the folder cannot be read.
  std::optional<StoredEntry> Entry(const Located& folder, std::string_view host_name,
                                   std::string_view subject);

  PathResolver& drives_;
};

}  // namespace platform::dos
