// SPDX-License-Identifier: MIT
#include "platform/dos/located.h"

#include "platform/core/errors.h"
#include "platform/dos/host_time.h"

namespace platform::dos {

Located LocateOnVolume(DosPath path, Volume volume, std::string_view subject) {
  Walked walked = Take(volume.storage->Walk(path.parts), subject);
  Located at;
  at.path = std::move(path);
  at.volume = std::move(volume);
  at.folder = std::move(walked.folder);
  at.entry = std::move(walked.entry);
  at.short_folder = std::move(walked.short_folder);
  return at;
}

std::string NewPlace(const Located& at, std::string_view subject) {
  return Take(at.volume.storage->NewPlace(at.folder, at.path.parts.back()), subject);
}

std::optional<DirEntry> Describe(const Volume& volume, const StoredEntry& entry) {
  const auto info = volume.storage->Stat(entry.place);
  if (!info) return std::nullopt;
  DirEntry out;
  out.name = entry.short_name;
  out.long_name = entry.long_name;
  out.host_name = entry.host_name;
  out.attributes = entry.directory ? attr::kDirectory : attr::kArchive;
  if (info->read_only) out.attributes |= attr::kReadOnly;
  out.size = entry.directory ? 0 : info->size;
  out.unix_time = info->unix_time;
  out.stamp = StampOfUnix(out.unix_time);
  out.host_device = info->id.device;
  out.host_inode = info->id.object;
  out.host_special = info->special;
  out.host_mode = info->mode;
  out.host_link = info->link;
  out.host_link_target = info->link_target;
  return out;
}

bool IsReadOnly(const Volume& volume, const std::string& place) {
  const auto info = volume.storage->Stat(place);
  return info && info->read_only;
}

bool StillNamed(const Volume& volume, const FileOrigin& origin) {
  const auto info = volume.storage->Stat(origin.place);
  return info && info->id == ObjectId{origin.host_device, origin.host_inode};
}

void MakeLinkAt(const Volume& volume, const std::string& place,
                const std::optional<StoredEntry>& existing, std::string_view target,
                std::int64_t unix_time, bool replace, std::string_view subject) {
  if (!volume.storage->HoldsLinks()) throw DosError(doserr::kAccessDenied, std::string(subject));
  if (existing && (!replace || existing->directory || IsReadOnly(volume, existing->place)))
    throw DosError(existing->directory || replace ? doserr::kAccessDenied : doserr::kFileExists,
                   std::string(subject));
  Take(volume.storage->MakeLink(existing ? existing->place : place, std::string(target), unix_time,
                                replace),
       subject);
}

}  // namespace platform::dos
