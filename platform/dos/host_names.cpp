// SPDX-License-Identifier: MIT
#include "platform/dos/host_names.h"

#include "platform/core/errors.h"
#include "platform/dos/names.h"

namespace platform::dos {

// An absent name gives nothing, but a name FolderFor refuses, such as "..", throws instead.
std::optional<DirEntry> HostNames::Stat(std::string_view folder, std::string_view host_name) {
  const Located at = FolderFor(folder, host_name, false);
  const auto entry = Entry(at, host_name, InFolder(folder, host_name));
  if (!entry) return std::nullopt;
  return Describe(at.volume, *entry);
}

// The volume's storage answers, not the folder: host storage says yes unless it keeps short names.
bool HostNames::HeldIn(std::string_view folder) {
  return drives_.Locate(InFolder(folder, "."), false).volume.storage->HoldsHostNames();
}

void HostNames::MakeFolder(std::string_view folder, std::string_view host_name,
                           std::int64_t unix_time) {
  const std::string subject = InFolder(folder, host_name);
  const Located at = FolderFor(folder, host_name, true);
  // An entry already there refuses the call, whether it is a file or a folder.
  if (!at.volume.storage->HoldsHostNames() || Entry(at, host_name, subject))
    throw DosError(doserr::kAccessDenied, subject);
  // Host storage refuses hidden places here and not in its MakeFolder, so the place must come from
  // this call.
  const std::string place = Take(at.volume.storage->HostNamePlace(at.Place(), host_name), subject);
  Take(at.volume.storage->MakeFolder(place, unix_time), subject);
}

void HostNames::RenameOriginTo(const FileOrigin& origin, std::string_view folder,
                               std::string_view host_name, bool replace) {
  const std::string subject = InFolder(folder, host_name);
  if (!origin.drive) throw DosError(doserr::kAccessDenied, subject);
  const Volume volume = drives_.Ready(origin.drive, true, origin.path, &origin);
  // Rename goes by the place alone and would move whatever bears that name now, so the origin is
  // checked first.
  if (!StillNamed(volume, origin)) throw DosError(doserr::kFileNotFound, origin.path);
  const Located at = FolderFor(folder, host_name, true, &origin);
  if (!at.volume.storage->HoldsHostNames()) throw DosError(doserr::kAccessDenied, subject);
  const std::string destination =
      Take(at.volume.storage->HostNamePlace(at.Place(), host_name), subject);
  // With `replace` a plain writable file may give way, but a folder or a read-only file never
  // does. The origin's own place is exempt from these checks.
  if (const auto entry = Entry(at, host_name, subject); entry && destination != origin.place) {
    if (!replace || entry->directory || IsReadOnly(at.volume, destination))
      throw DosError(doserr::kAccessDenied, subject);
  }
  // `replace` is passed on because an entry may appear after the check above; without it, host
  // storage's rename refuses a taken name itself.
  Take(at.volume.storage->Rename(origin.place, destination, replace), subject,
       doserr::kAccessDenied);
}

void HostNames::MakeLink(std::string_view folder, std::string_view host_name,
                         std::string_view target, std::int64_t unix_time, bool replace) {
  const std::string subject = InFolder(folder, host_name);
  const Located at = FolderFor(folder, host_name, true);
  if (!at.volume.storage->HoldsHostNames()) throw DosError(doserr::kAccessDenied, subject);
  const std::string place = Take(at.volume.storage->HostNamePlace(at.Place(), host_name), subject);
  // Unlike MakeFolder, an entry already there is not refused here but handed on together with
  // `replace`.
  MakeLinkAt(at.volume, place, Entry(at, host_name, subject), target, unix_time, replace, subject);
}

// The name must stay one part of a path: "a/b" would reach into another folder, and a NUL would
// end the name early in host calls. The search set's length is given as 2 because a plain literal
// would stop at its NUL and look for '/' only.
Located HostNames::FolderFor(std::string_view folder, std::string_view host_name, bool writing,
                             const FileOrigin* bound) {
  const std::string subject = InFolder(folder, host_name);
  // A device's name is taken too: the folder shows such a file by an alias, never as the device.
  if (host_name.empty() || host_name == "." || host_name == ".." ||
      host_name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    throw DosError(doserr::kAccessDenied, subject);
  return drives_.LocateFolder(InFolder(folder, "."), subject, writing, bound);
}

// Host storage searches the folder's listing, which leaves hidden entries out, so a hidden name
// counts as absent here and is refused only by HostNamePlace.
std::optional<StoredEntry> HostNames::Entry(const Located& folder, std::string_view host_name,
                                            std::string_view subject) {
  return Take(folder.volume.storage->FindHostName(folder.Place(), host_name), subject);
}

}  // namespace platform::dos
