// SPDX-License-Identifier: MIT
#include "platform/dos/host_names.h"

#include "platform/core/errors.h"
#include "platform/dos/names.h"

namespace platform::dos {

std::optional<DirEntry> HostNames::Stat(std::string_view folder, std::string_view host_name) {
  const Located at = FolderFor(folder, host_name, false);
  const auto entry = Entry(at, host_name);
  if (!entry) return std::nullopt;
  return Describe(at.volume, at.Host(), *entry);
}

bool HostNames::HeldIn(std::string_view folder) {
  return !drives_.Locate(InFolder(folder, "."), false).volume.short_names_only;
}

void HostNames::RenameOriginTo(const FileOrigin& origin, std::string_view folder,
                               std::string_view host_name, bool replace) {
  const std::string subject = InFolder(folder, host_name);
  if (!origin.drive) throw DosError(doserr::kAccessDenied, subject);
  const Volume volume = drives_.Ready(origin.drive, true, origin.path, &origin);
  if (!StillNamed(volume, origin)) throw DosError(doserr::kFileNotFound, origin.path);
  const Located at = FolderFor(folder, host_name, true, &origin);
  if (at.volume.short_names_only) throw DosError(doserr::kAccessDenied, subject);
  const std::string destination = JoinHost(at.Host(), host_name);
  if (const auto entry = Entry(at, host_name); entry && destination != origin.host) {
    if (!replace || entry->directory || IsReadOnly(at.volume, destination))
      throw DosError(doserr::kAccessDenied, subject);
  }
  CheckStored(at.volume.storage->Rename(origin.host, destination, replace), subject,
              doserr::kAccessDenied);
}

Located HostNames::FolderFor(std::string_view folder, std::string_view host_name, bool writing,
                             const FileOrigin* bound) {
  const std::string subject = InFolder(folder, host_name);
  if (host_name.empty() || host_name == "." || host_name == ".." ||
      host_name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos ||
      DeviceName(host_name.substr(0, host_name.find(':'))))
    throw DosError(doserr::kAccessDenied, subject);
  return drives_.LocateFolder(InFolder(folder, "."), subject, writing, bound);
}

std::optional<IndexEntry> HostNames::Entry(const Located& folder, std::string_view host_name) {
  std::optional<IndexEntry> found;
  folder.volume.storage->WithIndex(drives_.index(), folder.Host(), [&](DirIndex& index) {
    if (const IndexEntry* entry = index.FindHost(std::string(host_name))) found = *entry;
  });
  return found;
}

}  // namespace platform::dos
