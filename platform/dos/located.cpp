// SPDX-License-Identifier: MIT
#include "platform/dos/located.h"

#include "platform/core/cp437.h"
#include "platform/core/errors.h"
#include "platform/dos/host_time.h"
#include "platform/dos/names.h"

namespace platform::dos {
namespace {

bool ValidNewName(std::string_view name) {
  for (unsigned char c : name)
    if (c < 32 || std::string_view("\"*?<>|:").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  return !name.empty();
}

}  // namespace

std::optional<IndexEntry> FindEntry(IndexCache& cache, const std::string& folder,
                                    const Volume& volume, std::string_view name) {
  std::optional<IndexEntry> found;
  volume.storage->WithIndex(cache, folder, [&](DirIndex& index) {
    if (const IndexEntry* entry = index.Find(name)) found = *entry;
  });
  return found;
}

std::vector<IndexEntry> ListEntries(IndexCache& cache, const std::string& folder,
                                    const Volume& volume) {
  std::vector<IndexEntry> entries;
  volume.storage->WithIndex(cache, folder, [&](DirIndex& index) { entries = index.Entries(); });
  return entries;
}

Located LocateOnVolume(IndexCache& cache, DosPath path, Volume volume, std::string_view subject) {
  const IndexCache::Walk walk(cache);
  Located at;
  at.path = std::move(path);
  at.volume = std::move(volume);
  at.folder = at.volume.root.native();
  for (std::size_t i = 0; i < at.path.parts.size(); ++i) {
    std::optional<IndexEntry> entry = FindEntry(cache, at.folder, at.volume, at.path.parts[i]);
    if (i + 1 == at.path.parts.size()) {
      at.entry = std::move(entry);
      break;
    }
    if (!entry || !entry->directory) throw DosError(doserr::kPathNotFound, std::string(subject));
    if (!at.folder.ends_with('/')) at.folder += '/';
    at.folder += entry->host;
    at.short_folder = at.ShortPathOf(entry->short_name);
  }
  return at;
}

std::string NewHostName(const Located& at, std::string_view subject) {
  const std::string& typed = at.path.parts.back();
  if (!ValidNewName(typed)) throw DosError(doserr::kAccessDenied, std::string(subject));
  if (!at.volume.short_names_only) return cp437::ToUtf8(typed);
  const auto name = ShortenTyped(typed);
  if (!name) throw DosError(doserr::kAccessDenied, std::string(subject));
  return cp437::ToUtf8(*name);
}

std::optional<DirEntry> Describe(const Volume& volume, const std::string& folder,
                                 const IndexEntry& entry) {
  const auto info = volume.storage->Stat(JoinHost(folder, entry.host));
  if (!info) return std::nullopt;
  DirEntry out;
  out.name = entry.short_name;
  out.long_name = entry.long_name;
  out.host_name = entry.host;
  out.attributes = entry.directory ? attr::kDirectory : attr::kArchive;
  if (info->read_only) out.attributes |= attr::kReadOnly;
  out.size = entry.directory ? 0 : info->size;
  out.unix_time = info->unix_time;
  out.stamp = PackStamp(LocalFromUnix(out.unix_time));
  out.host_device = info->id.device;
  out.host_inode = info->id.object;
  return out;
}

bool IsReadOnly(const Volume& volume, const std::string& path) {
  const auto info = volume.storage->Stat(path);
  return info && info->read_only;
}

bool StillNamed(const Volume& volume, const FileOrigin& origin) {
  const auto info = volume.storage->Stat(origin.host);
  return info && info->id == ObjectId{origin.host_device, origin.host_inode};
}

void CheckStored(int code, std::string_view subject, int as) {
  if (code == 0) return;
  throw DosError(as && code != doserr::kNotReady ? as : code, std::string(subject));
}

}  // namespace platform::dos
