// SPDX-License-Identifier: MIT
#include "platform/dos/fat_drive.h"

#include <functional>
#include <map>
#include <mutex>

#include "platform/block/track_cache.h"
#include "platform/block/verified_writes.h"
#include "platform/core/cp437.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/host_time.h"
#include "platform/dos/names.h"
#include "platform/fat/diskette_kind.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/format.h"

namespace platform::dos {
namespace {

// The device and its file system, shared by the drive and every volume and file it gave out;
// one caller at a time.
struct Medium {
  Medium(std::unique_ptr<block::BlockDevice> device_in, std::string name_in, std::size_t kept)
      : own_device(std::move(device_in)),
        verified(*own_device, fat::SectorsPerTrackOfSize),
        cached(verified, fat::SectorsPerTrackOfSize, kept),
        device(&cached),
        volume(*device),
        name(std::move(name_in)),
        tag(std::hash<std::string>{}(name)) {}
  std::mutex mutex;
  std::unique_ptr<block::BlockDevice> own_device;
  // The device as the file system sees it: its writes verified while verify is on, and the
  // tracks last read off a slow medium kept over those.
  block::VerifiedWrites verified;
  block::TrackCache cached;
  block::BlockDevice* device;
  fat::FatVolume volume;
  std::string name;
  std::uint64_t tag;  // the device part of its objects' identities
  FaultQuestion question;
  // How often an entry's place took a new object: with it in the identity, a file made where a
  // deleted one was is never taken for that one.
  std::map<fat::EntryRef, std::uint64_t> incarnations;
  static constexpr int kIncarnationShift = 40;  // below it, the entry's place
  ObjectId IdOf(fat::EntryRef ref) const {
    const auto it = incarnations.find(ref);
    const std::uint64_t incarnation = it == incarnations.end() ? 0 : it->second;
    return ObjectId{tag, (incarnation << kIncarnationShift) |
                             (static_cast<std::uint64_t>(ref.sector) << 16) | ref.slot};
  }
  void Renew(fat::EntryRef ref) { ++incarnations[ref]; }
};

int CodeOf(fat::Errc code) {
  switch (code) {
    case fat::Errc::kNotFound:
    case fat::Errc::kStale:
      return doserr::kFileNotFound;
    case fat::Errc::kPathNotFound:
      return doserr::kPathNotFound;
    case fat::Errc::kExists:
      return doserr::kFileExists;
    case fat::Errc::kDiskFull:
      return doserr::kDiskFull;
    // A fault of the medium not retried fails with its own code, as DOS's Fail answer does.
    case fat::Errc::kWriteProtect:
      return doserr::kWriteProtect;
    case fat::Errc::kWriteFault:
      return doserr::kWriteFault;
    case fat::Errc::kGeneralFailure:
      return doserr::kGeneralFailure;
    // No medium fails as a drive that is not ready; a medium that holds no file system this
    // machine reads, or a damaged one, likewise, and nothing is written to it; and another
    // medium come in the middle of an operation (an invalid disk change), which is never
    // written to.
    case fat::Errc::kWrongMedium:
    case fat::Errc::kNotReady:
    case fat::Errc::kBadBootSector:
    case fat::Errc::kBadFat:
    case fat::Errc::kDataError:
    case fat::Errc::kDamaged:
      return doserr::kNotReady;
    default:
      return doserr::kAccessDenied;
  }
}

MediumFault KindOf(block::Fault fault) {
  switch (fault) {
    case block::Fault::kNotReady:
      return MediumFault::kNotReady;
    case block::Fault::kWriteProtect:
      return MediumFault::kWriteProtect;
    case block::Fault::kWriteFault:
      return MediumFault::kWriteFault;
    default:
      return MediumFault::kGeneralFailure;
  }
}

// The question a damaged volume asks, as DOS asks it of a bad medium: a read that met the
// damage is a data error, and any write to such a volume a general failure.
std::optional<MediumFault> DamageFault(fat::Errc code) {
  if (code == fat::Errc::kDataError) return MediumFault::kDataError;
  if (code == fat::Errc::kDamaged) return MediumFault::kGeneralFailure;
  return std::nullopt;
}

// Runs `call` on the medium under its lock; a FatError becomes its DOS code, after the
// question for damage met (Retry runs the call again).
template <typename Call>
auto Guarded(Medium& medium, Call call) {
  using Value = decltype(call());
  using Result = std::conditional_t<std::is_void_v<Value>, Stored<>, Stored<Value>>;
  std::lock_guard lock(medium.mutex);
  for (;;) {
    try {
      if constexpr (std::is_void_v<Value>) {
        call();
        return Result(Done{});
      } else {
        return Result(call());
      }
    } catch (const fat::FatError& error) {
      const std::optional<MediumFault> fault = DamageFault(error.code());
      if (fault && medium.question && medium.question(*fault, error.code() == fat::Errc::kDamaged))
        continue;
      return Result::Failed(CodeOf(error.code()));
    }
  }
}

class FatFile final : public StoredFile {
 public:
  // `fresh`: made or emptied by this handle, as FatVolume::Write takes it.
  FatFile(std::shared_ptr<Medium> medium, fat::EntryRef ref, bool fresh = false)
      : medium_(std::move(medium)), ref_(ref), fresh_(fresh) {}

  Moved Read(std::span<char> out) override {
    const auto got = Guarded(*medium_, [&] {
      return medium_->volume.Read(ref_, position_,
                                  {reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
    });
    position_ += *got;
    return {*got, !got.ok(), got.code()};
  }

  Moved Write(std::span<const char> data) override {
    const auto put = Guarded(*medium_, [&] {
      return medium_->volume.Write(
          ref_, position_, {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()},
          fresh_);
    });
    position_ += *put;
    return {*put, !put.ok(), put.code()};
  }

  std::int64_t Seek(std::int64_t offset, int whence) override {
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<std::int64_t>(position_);
    if (whence == SEEK_END) {
      const auto size =
          Guarded(*medium_, [&] { return std::int64_t{medium_->volume.At(ref_).size}; });
      if (!size.ok()) return -1;
      base = *size;
    }
    if (base + offset < 0) return -1;
    position_ = static_cast<std::uint64_t>(base + offset);
    return base + offset;
  }

  bool Flush() override { return true; }  // every write is on the medium when it returns

  void SetTime(std::int64_t unix_time) override {
    Guarded(*medium_, [&] { medium_->volume.SetStamp(ref_, StampOfUnix(unix_time)); });
  }

  std::int64_t Time() override {
    return *Guarded(*medium_, [&] { return UnixOfStamp(medium_->volume.At(ref_).stamp); });
  }

  ObjectId Id() override {
    std::lock_guard lock(medium_->mutex);
    return medium_->IdOf(ref_);
  }
  std::shared_ptr<const void> Pin() override { return medium_; }

 private:
  std::shared_ptr<Medium> medium_;
  fat::EntryRef ref_;
  bool fresh_;
  std::uint64_t position_ = 0;
};

// A FAT volume's files, by their 8.3 names: a place is the path from the root ("" for the root,
// "DATA\FILE.TXT") in the bytes the directory holds. A name is found through the volume's own
// index of the folder, which the volume keeps up to date: nothing is kept here, and a change
// by another program is seen at the next call.
class FatStorage final : public Storage {
 public:
  explicit FatStorage(std::shared_ptr<Medium> medium) : medium_(std::move(medium)) {}

  Stored<Walked> Walk(const std::vector<std::string>& parts) override {
    return WalkDown("", parts, [this](const std::string& folder, std::string_view name) {
      return Find(folder, name);
    });
  }

  Stored<std::vector<StoredEntry>> List(const std::string& folder) override {
    const auto entries = Guarded(*medium_, [&] { return medium_->volume.List(folder); });
    if (!entries.ok()) return Stored<std::vector<StoredEntry>>::Failed(doserr::kPathNotFound);
    std::vector<StoredEntry> listed;
    for (const fat::Entry& entry : *entries)
      if (entry.name != "." && entry.name != "..") listed.push_back(EntryOf(folder, entry));
    return listed;
  }

  // The mark is the slot to go on from: an entry keeps its slot while others come and go.
  Stored<ListedPart> ListPart(const std::string& folder, const std::string& after,
                              std::size_t most) override {
    const std::size_t from = after.empty() ? 0 : std::stoull(after);
    const auto listed =
        Guarded(*medium_, [&] { return medium_->volume.ListFrom(folder, from, most); });
    if (!listed.ok()) return Stored<ListedPart>::Failed(doserr::kPathNotFound);
    ListedPart part;
    for (const fat::Entry& entry : listed->entries)
      if (entry.name != "." && entry.name != "..") part.entries.push_back(EntryOf(folder, entry));
    part.next = std::to_string(listed->next);
    part.more = listed->more;
    return part;
  }

  // A medium of 8.3 names has no host names but its DOS names, found as they are written.
  Stored<std::optional<StoredEntry>> FindHostName(const std::string& folder,
                                                  std::string_view host_name) override {
    const auto name = cp437::FromUtf8(host_name);
    if (!name) return std::optional<StoredEntry>();
    // The first of that name in any case is the one unless another case of it comes first.
    const auto first = Find(folder, *name);
    if (!first.ok() || !*first || (*first)->long_name == *name) return first;
    const auto entries = List(folder);
    if (!entries.ok()) return Stored<std::optional<StoredEntry>>::Failed(entries.code());
    for (const StoredEntry& entry : *entries)
      if (entry.long_name == *name) return std::optional(entry);
    return std::optional<StoredEntry>();
  }

  Stored<std::string> NewPlace(const std::string& folder, std::string_view name) override {
    const auto short_name = ValidNewName(name) ? ShortenTyped(name) : std::nullopt;
    if (!short_name) return Stored<std::string>::Failed(doserr::kAccessDenied);
    return InFolder(folder, *short_name);
  }

  Stored<std::string> HostNamePlace(const std::string&, std::string_view) override {
    return Stored<std::string>::Failed(doserr::kAccessDenied);
  }

  bool HoldsHostNames() override { return false; }

  std::optional<std::string> DosNameOf(const std::string& place) override {
    return place.substr(place.rfind('\\') + 1);
  }

  std::optional<StoredInfo> Stat(const std::string& place) override {
    StoredInfo info;
    if (place.empty()) {
      info.directory = true;
      info.id = ObjectId{medium_->tag, 0};
      return info;
    }
    // The identity is read under the medium's lock too: another thread may renew an entry.
    const auto found = Guarded(*medium_, [&] {
      auto entry = medium_->volume.Stat(place);
      return entry ? std::optional(std::pair(*entry, medium_->IdOf(entry->ref))) : std::nullopt;
    });
    if (!found.ok() || !*found) return std::nullopt;
    const auto& [entry, id] = **found;
    info.directory = entry.attributes & fat::attr::kDirectory;
    info.read_only = entry.attributes & fat::attr::kReadOnly;
    info.size = entry.size;
    info.unix_time = UnixOfStamp(entry.stamp);
    info.id = id;
    return info;
  }

  Stored<std::unique_ptr<StoredFile>> Open(const std::string& place, Access) override {
    using Opened = Stored<std::unique_ptr<StoredFile>>;
    const auto entry = Guarded(*medium_, [&] { return medium_->volume.Stat(place); });
    if (!entry.ok()) return Opened::Failed(entry.code());
    if (!*entry) return Opened::Failed(doserr::kFileNotFound);
    if ((*entry)->attributes & fat::attr::kDirectory) return Opened::Failed(doserr::kAccessDenied);
    return std::unique_ptr<StoredFile>(std::make_unique<FatFile>(medium_, (*entry)->ref));
  }

  Stored<std::unique_ptr<StoredFile>> Create(const std::string& place, bool existing,
                                             bool exclusive) override {
    const auto made = Guarded(*medium_, [&] {
      const fat::Entry entry =
          medium_->volume.Create(place, fat::attr::kArchive, fat::Stamp{}, exclusive);
      if (!existing) medium_->Renew(entry.ref);
      return entry.ref;
    });
    if (!made.ok()) return Stored<std::unique_ptr<StoredFile>>::Failed(made.code());
    return std::unique_ptr<StoredFile>(std::make_unique<FatFile>(medium_, *made, true));
  }

  Stored<> MakeFolder(const std::string& place, std::int64_t unix_time) override {
    const auto made = Guarded(*medium_, [&] {
      medium_->volume.MakeFolder(place, StampOfUnix(unix_time));
      if (const auto entry = medium_->volume.Stat(place)) medium_->Renew(entry->ref);
    });
    // A full disk or a full root makes no folder, as DOS says it.
    if (made.code() == doserr::kDiskFull) return Stored<>::Failed(doserr::kAccessDenied);
    return made;
  }

  Stored<> RemoveFolder(const std::string& place) override {
    return Guarded(*medium_, [&] { medium_->volume.RemoveFolder(place); });
  }

  Stored<> Delete(const std::string& place) override {
    return Guarded(*medium_, [&] { medium_->volume.Delete(place); });
  }

  Stored<> Rename(const std::string& from, const std::string& to, bool replace) override {
    return Guarded(*medium_,
                   [&] { medium_->Renew(medium_->volume.Rename(from, to, replace).ref); });
  }

  Stored<> SetTime(const std::string& place, std::int64_t unix_time) override {
    return Guarded(*medium_, [&] {
      const auto entry = medium_->volume.Stat(place);
      if (!entry) throw fat::FatError(fat::Errc::kNotFound, place);
      medium_->volume.SetStamp(entry->ref, StampOfUnix(unix_time));
    });
  }

  // The incarnations are counted by this run: its entry's place names an object across runs.
  std::uint64_t LastingObject(std::uint64_t object) override {
    return object & ((std::uint64_t{1} << Medium::kIncarnationShift) - 1);
  }

  DiskFree FreeSpace() override {
    const auto free = Guarded(*medium_, [&] { return medium_->volume.Free(); });
    DiskFree out;
    out.sectors_per_cluster = static_cast<std::int16_t>(free->sectors_per_cluster);
    out.bytes_per_sector = static_cast<std::int16_t>(free->bytes_per_sector);
    out.total_clusters = static_cast<std::int16_t>(free->total_clusters);
    out.free_clusters = static_cast<std::int16_t>(free->free_clusters);
    return out;
  }

  void Flush() override {
    Guarded(*medium_, [&] { medium_->volume.Flush(); });
  }

 private:
  // The entry named `name` (any case) in `folder`, as its directory writes it: one look in
  // the volume's index of the folder's names, not a listing.
  Stored<std::optional<StoredEntry>> Find(const std::string& folder, std::string_view name) {
    const auto found = Guarded(*medium_, [&] { return medium_->volume.FindAnyCase(folder, name); });
    if (!found.ok()) return Stored<std::optional<StoredEntry>>::Failed(doserr::kPathNotFound);
    if (!*found || (*found)->name == "." || (*found)->name == "..")
      return std::optional<StoredEntry>();
    return std::optional(EntryOf(folder, **found));
  }

  static StoredEntry EntryOf(const std::string& folder, const fat::Entry& entry) {
    return StoredEntry{InFolder(folder, entry.name), UpperCase(entry.name), entry.name,
                       cp437::ToUtf8(entry.name), (entry.attributes & fat::attr::kDirectory) != 0};
  }

  std::shared_ptr<Medium> medium_;
};

class FatDrive final : public Drive {
 public:
  FatDrive(std::unique_ptr<block::BlockDevice> device, std::string name, std::size_t kept)
      : medium_(std::make_shared<Medium>(std::move(device), std::move(name), kept)),
        storage_(std::make_shared<FatStorage>(medium_)) {
    Medium* medium = medium_.get();
    medium_->volume.SetFaultHandler([medium](block::Fault fault, bool writing) {
      return medium->question && medium->question(KindOf(fault), writing);
    });
  }

  void AskFaultsWith(FaultQuestion question) override {
    std::lock_guard lock(medium_->mutex);
    medium_->question = std::move(question);
  }

  std::optional<MediumFault> Unusable() override {
    std::lock_guard lock(medium_->mutex);
    return unusable_;
  }

  void SetVerify(bool on) override {
    std::lock_guard lock(medium_->mutex);
    medium_->verified.SetVerify(on);
  }

  std::optional<Volume> Mount() override {
    std::lock_guard lock(medium_->mutex);
    unusable_.reset();
    if (medium_->device->Probe() != block::Fault::kNone) return std::nullopt;
    Volume volume;
    try {
      if (medium_->volume.MediumGeneration() != medium_->device->Generation())
        medium_->volume.Mount();
      volume.label = medium_->volume.Label();
      volume.serial = medium_->volume.Serial();
      const fat::FreeSpace free = medium_->volume.Free();
      const fat::Layout& layout = medium_->volume.layout();
      volume.layout = DiskLayout{
          static_cast<int>(free.bytes_per_sector), static_cast<int>(free.sectors_per_cluster),
          static_cast<int>(free.total_clusters), static_cast<int>(layout.root_entries)};
    } catch (const fat::FatError&) {
      // No FAT12 file system this drive can use (a damaged boot sector or FAT, or none yet):
      // nothing is written to it, and the question says so.
      unusable_ = MediumFault::kGeneralFailure;
      return std::nullopt;
    }
    volume.storage = storage_;
    // The same diskette put back unchanged is the same volume, so a file opened on it goes on;
    // one that another program changed meanwhile is another.
    volume.identity = medium_->name + "#" + std::to_string(volume.serial) + "#" +
                      std::to_string(medium_->volume.ContentEpoch());
    volume.lasting_identity =
        medium_->name + "#" + std::to_string(volume.serial) + "#" + volume.label;
    volume.removable = true;
    volume.slow = medium_->device->Slow();
    return volume;
  }

  Outcome<> Format(const fat::DisketteKind& kind, std::uint32_t serial, FileStamp made) override {
    std::lock_guard lock(medium_->mutex);
    if (medium_->device->Probe() != block::Fault::kNone) return Refusal{"Not ready"};
    std::string label;
    try {
      medium_->volume.Mount();
      label = medium_->volume.Label();
    } catch (const fat::FatError&) {
      // An unformatted or damaged medium has no label to keep.
    }
    fat::FormatRequest request;
    request.kind = &kind;
    request.label = label;
    request.serial = serial;
    request.label_stamp = made;
    Medium* medium = medium_.get();
    try {
      fat::Format(*medium_->device, request, [medium](block::Fault fault, bool writing) {
        return medium->question && medium->question(KindOf(fault), writing);
      });
      medium_->volume.Mount();
    } catch (const fat::FatError& error) {
      return Refusal{error.what()};
    }
    return {};
  }

 private:
  std::shared_ptr<Medium> medium_;
  std::shared_ptr<FatStorage> storage_;
  std::optional<MediumFault> unusable_;
};

}  // namespace

std::unique_ptr<Drive> MakeFatDrive(std::unique_ptr<block::BlockDevice> device, std::string name,
                                    std::size_t kept_tracks) {
  return std::make_unique<FatDrive>(std::move(device), std::move(name), kept_tracks);
}

}  // namespace platform::dos
