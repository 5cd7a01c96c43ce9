// SPDX-License-Identifier: MIT
#include "platform/dos/marked_temporaries.h"

#include <algorithm>

namespace platform::dos {
namespace {

Temporary TemporaryOf(const FileOrigin& origin) {
  return Temporary{origin.drive, origin.identity, origin.place, origin.host_device,
                   origin.host_inode};
}

}  // namespace

MarkedTemporaries::MarkedTemporaries(PathResolver& drives,
                                     std::optional<std::filesystem::path> journal)
    : drives_(drives), ledger_(std::move(journal)) {}

void MarkedTemporaries::Mark(const FileOrigin& origin) {
  if (!origin.drive) return;
  Temporary temporary = TemporaryOf(origin);
  // Its birth, when the medium tells it, tells it from an object that takes its place later.
  temporary.birth = origin.birth ? origin.birth : BirthOf(origin);
  ledger_.Add(std::move(temporary));
}

void MarkedTemporaries::Unmark(const FileOrigin& origin) {
  if (origin.drive) ledger_.Remove(TemporaryOf(origin));
}

void MarkedTemporaries::RemoveAll() {
  std::vector<Temporary> gone;
  auto marked = ledger_.Entries();
  // The deepest first: files in a temporary folder before the folder.
  std::sort(marked.begin(), marked.end(),
            [](const Temporary& a, const Temporary& b) { return a.place.size() > b.place.size(); });
  for (const Temporary& t : marked) {
    if (!drives_.Exists(t.drive)) {
      gone.push_back(t);
      continue;
    }
    const auto volume = drives_.Mount(t.drive);
    if (!volume || volume->identity != t.identity) continue;
    const auto info = volume->storage->Stat(t.place);
    const bool same = info && info->id == ObjectId{t.device, t.object} &&
                      (t.birth == 0 || info->birth == 0 || info->birth == t.birth);
    if (same) RemoveWhole(*volume, t.place, *info);
    gone.push_back(t);
  }
  ledger_.Drop(gone);
}

std::int64_t MarkedTemporaries::BirthOf(const FileOrigin& origin) {
  const auto volume = drives_.Mount(origin.drive);
  if (!volume || volume->identity != origin.identity) return 0;
  const auto info = volume->storage->Stat(origin.place);
  if (!info || info->id != ObjectId{origin.host_device, origin.host_inode}) return 0;
  return info->birth;
}

void MarkedTemporaries::RemoveWhole(const Volume& volume, const std::string& path,
                                    const StoredInfo& info) {
  if (!info.directory) {
    volume.storage->Delete(path);
    return;
  }
  const auto entries = volume.storage->List(path);
  if (entries.ok())
    for (const StoredEntry& entry : *entries)
      if (const auto inner = volume.storage->Stat(entry.place))
        RemoveWhole(volume, entry.place, *inner);
  volume.storage->RemoveFolder(path);
}

}  // namespace platform::dos
