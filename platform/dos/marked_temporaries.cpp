// SPDX-License-Identifier: MIT
#include "platform/dos/marked_temporaries.h"

#include <algorithm>

namespace platform::dos {
namespace {

// Keeps a ledger of temporary files and folders and deletes them later, in this run or, as
// left-overs, in a following one. Mark records where an object lies and which object it is. Remove
// compares both with the medium now in the drive before it deletes anything, so a changed disk or
// a new file under an old name is left alone. Marks that are settled leave the ledger at the end.
const std::string& LastingOf(const Volume& volume) {
  return volume.lasting_identity.empty() ? volume.identity : volume.lasting_identity;
}

Temporary TemporaryOf(const FileOrigin& origin) {
  Temporary temporary;
  temporary.drive = origin.drive;
  temporary.identity = origin.identity;
  temporary.place = origin.place;
  temporary.device = origin.host_device;
  temporary.object = origin.host_inode;
  temporary.lasting = origin.lasting_identity.empty() ? origin.identity : origin.lasting_identity;
  return temporary;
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

void MarkedTemporaries::RemoveAll() { Remove(ledger_.Entries()); }

void MarkedTemporaries::RemoveLeftOvers(std::optional<char> drive) {
  // Without a drive, the left-overs of all drives are taken.
  if (drive && !ledger_.HasLeftOvers(*drive)) return;
  std::vector<Temporary> marked = ledger_.Entries();
  std::erase_if(
      marked, [drive](const Temporary& t) { return !t.left_over || (drive && t.drive != *drive); });
  if (!marked.empty()) Remove(std::move(marked));
}

void MarkedTemporaries::Remove(std::vector<Temporary> marked) {
  // Marks that are done with; those skipped by `continue` before they get here stay in the ledger
  // for a later try.
  std::vector<Temporary> gone;
  // The deepest first: files in a temporary folder before the folder.
  std::sort(marked.begin(), marked.end(),
            [](const Temporary& a, const Temporary& b) { return a.place.size() > b.place.size(); });
  for (const Temporary& t : marked) {
    if (!drives_.Exists(t.drive)) {
      gone.push_back(t);
      continue;
    }
    const auto volume = drives_.Mount(t.drive);
    // The drive is there but has no medium now: the mark waits for it.
    if (!volume) continue;
    // A mark of a run before this one knows its medium by the name that lasts across runs,
    // and its object by the part of its identity that does.
    const bool left_over = t.left_over && !t.lasting.empty();
    const std::string& medium = left_over ? LastingOf(*volume) : volume->identity;
    // Another medium is in the drive, so nothing can be said about the object yet.
    if (medium != (left_over ? t.lasting : t.identity)) continue;
    const auto info = volume->storage->Stat(t.place);
    const auto lasting = [&](std::uint64_t object) {
      return left_over ? volume->storage->LastingObject(object) : object;
    };
    // A birth unknown on either side does not count against the match.
    const bool same = info && info->id.device == t.device &&
                      lasting(info->id.object) == lasting(t.object) &&
                      (t.birth == 0 || info->birth == 0 || info->birth == t.birth);
    // A failed removal keeps the mark. If the object is gone or another has its place, nothing is
    // deleted and the mark is dropped.
    if (same && !RemoveWhole(*volume, t.place, *info)) continue;
    gone.push_back(t);
  }
  ledger_.Drop(gone);
}

// Gives 0 unless the same medium is in the drive and the place still leads to the same object;
// otherwise the birth could be a stranger's.
std::int64_t MarkedTemporaries::BirthOf(const FileOrigin& origin) {
  const auto volume = drives_.Mount(origin.drive);
  if (!volume || volume->identity != origin.identity) return 0;
  const auto info = volume->storage->Stat(origin.place);
  if (!info || info->id != ObjectId{origin.host_device, origin.host_inode}) return 0;
  return info->birth;
}

// Goes down into a folder before removing it. One failure does not stop the rest: the other
// entries are still deleted, and the result is false.
bool MarkedTemporaries::RemoveWhole(const Volume& volume, const std::string& path,
                                    const StoredInfo& info) {
  if (!info.directory) return volume.storage->Delete(path).ok();
  const auto entries = volume.storage->List(path);
  bool whole = entries.ok();
  if (entries.ok())
    for (const StoredEntry& entry : *entries)
      if (const auto inner = volume.storage->Stat(entry.place))
        whole = RemoveWhole(volume, entry.place, *inner) && whole;
  // Tried even when an entry could not be listed or deleted.
  return volume.storage->RemoveFolder(path).ok() && whole;
}

}  // namespace platform::dos
