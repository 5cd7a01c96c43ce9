// SPDX-License-Identifier: MIT
#include "platform/dos/fat_drive.h"

#include <functional>
#include <map>
#include <mutex>

#include "platform/core/cp437.h"
#include "platform/dos/dir_index.h"
#include "platform/dos/host_time.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/format.h"

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

// The device and its file system, shared by the drive and every volume and file it gave out;
// one caller at a time.
struct Medium {
  explicit Medium(std::unique_ptr<block::BlockDevice> device_in, std::string name_in)
      : device(std::move(device_in)),
        volume(*device),
        name(std::move(name_in)),
        tag(std::hash<std::string>{}(name)) {}
  std::mutex mutex;
  std::unique_ptr<block::BlockDevice> device;
  fat::FatVolume volume;
  std::string name;
  std::uint64_t tag;  // the device part of its objects' identities
  FaultQuestion question;
  // How often an entry's place took a new object: with it in the identity, a file made where a
  // deleted one was is never taken for that one.
  std::map<fat::EntryRef, std::uint64_t> incarnations;
  ObjectId IdOf(fat::EntryRef ref) const {
    const auto it = incarnations.find(ref);
    const std::uint64_t incarnation = it == incarnations.end() ? 0 : it->second;
    return ObjectId{
        tag, (incarnation << 40) | (static_cast<std::uint64_t>(ref.sector) << 16) | ref.slot};
  }
  void Renew(fat::EntryRef ref) { ++incarnations[ref]; }
};

const fs::path kRoot = "/";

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
    // A fault not retried fails as a drive that is not ready does; a damaged file system
    // likewise, and nothing is written to it; and another medium come in the middle of an
    // operation (an invalid disk change), which is never written to.
    case fat::Errc::kWrongMedium:
    case fat::Errc::kNotReady:
    case fat::Errc::kWriteProtect:
    case fat::Errc::kGeneralFailure:
    case fat::Errc::kBadBootSector:
    case fat::Errc::kBadFat:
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
    default:
      return MediumFault::kGeneralFailure;
  }
}

// "DATA\FILE.TXT" of a path under the root, in CP437.
std::string FatPath(const fs::path& path) {
  std::string out;
  for (const fs::path& part : path.lexically_relative(kRoot)) {
    if (part == ".") continue;
    if (!out.empty()) out += '\\';
    out += cp437::FromUtf8(part.string()).value_or(part.string());
  }
  return out;
}

std::int64_t UnixOf(fat::Stamp stamp) {
  return UnixFromLocal(UnpackStamp({stamp.date, stamp.time}));
}

fat::Stamp StampOf(std::int64_t unix_time) {
  const FileStamp stamp = PackStamp(LocalFromUnix(unix_time));
  return fat::Stamp{stamp.date, stamp.time};
}

// Runs `call` on the medium under its lock; a FatError becomes its DOS code in `code`.
template <typename Call>
auto Guarded(Medium& medium, int& code, Call call) -> decltype(call()) {
  std::lock_guard lock(medium.mutex);
  code = 0;
  try {
    return call();
  } catch (const fat::FatError& error) {
    code = CodeOf(error.code());
    return decltype(call())();
  }
}

class FatFile final : public StoredFile {
 public:
  FatFile(std::shared_ptr<Medium> medium, fat::EntryRef ref)
      : medium_(std::move(medium)), ref_(ref) {}

  Moved Read(std::span<char> out) override {
    int code = 0;
    const std::size_t got = Guarded(*medium_, code, [&] {
      return medium_->volume.Read(ref_, position_,
                                  {reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
    });
    position_ += got;
    return {got, code != 0};
  }

  Moved Write(std::span<const char> data) override {
    int code = 0;
    const std::size_t put = Guarded(*medium_, code, [&] {
      return medium_->volume.Write(
          ref_, position_, {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    });
    position_ += put;
    return {put, code != 0};
  }

  std::int64_t Seek(std::int64_t offset, int whence) override {
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<std::int64_t>(position_);
    if (whence == SEEK_END) {
      int code = 0;
      base = Guarded(*medium_, code, [&] { return std::int64_t{medium_->volume.At(ref_).size}; });
      if (code) return -1;
    }
    if (base + offset < 0) return -1;
    position_ = static_cast<std::uint64_t>(base + offset);
    return base + offset;
  }

  bool Flush() override { return true; }  // every write is on the medium when it returns

  void SetTime(std::int64_t unix_time) override {
    int code = 0;
    Guarded(*medium_, code, [&] { medium_->volume.SetStamp(ref_, StampOf(unix_time)); });
  }

  std::int64_t Time() override {
    int code = 0;
    return Guarded(*medium_, code, [&] { return UnixOf(medium_->volume.At(ref_).stamp); });
  }

  ObjectId Id() override {
    std::lock_guard lock(medium_->mutex);
    return medium_->IdOf(ref_);
  }
  std::shared_ptr<const void> Pin() override { return medium_; }

 private:
  std::shared_ptr<Medium> medium_;
  fat::EntryRef ref_;
  std::uint64_t position_ = 0;
};

class FatStorage final : public Storage {
 public:
  explicit FatStorage(std::shared_ptr<Medium> medium) : medium_(std::move(medium)) {}

  // A FAT folder is listed from the volume's own cached sectors at each use: nothing else to
  // keep up to date, and a change by another program is seen at once.
  void WithIndex(IndexCache&, const std::string& folder,
                 const std::function<void(DirIndex&)>& use) override {
    int code = 0;
    auto entries = Guarded(*medium_, code, [&] { return medium_->volume.List(FatPath(folder)); });
    if (code) throw DosError(doserr::kPathNotFound, FatPath(folder));
    std::vector<IndexEntry> listed;
    for (const fat::Entry& entry : entries) {
      if (entry.name == "." || entry.name == "..") continue;
      IndexEntry item;
      item.host = cp437::ToUtf8(entry.name);
      item.directory = entry.attributes & fat::attr::kDirectory;
      listed.push_back(std::move(item));
    }
    DirIndex index(std::move(listed));
    use(index);
  }

  std::optional<StoredInfo> Stat(const std::string& path) override {
    const std::string name = FatPath(path);
    StoredInfo info;
    if (name.empty()) {
      info.directory = true;
      info.id = ObjectId{medium_->tag, 0};
      return info;
    }
    int code = 0;
    // The identity is read under the medium's lock too: another thread may renew an entry.
    const auto found = Guarded(*medium_, code, [&] {
      auto entry = medium_->volume.Stat(name);
      return entry ? std::optional(std::pair(*entry, medium_->IdOf(entry->ref))) : std::nullopt;
    });
    if (!found) return std::nullopt;
    const auto& [entry, id] = *found;
    info.directory = entry.attributes & fat::attr::kDirectory;
    info.read_only = entry.attributes & fat::attr::kReadOnly;
    info.size = entry.size;
    info.unix_time = UnixOf(entry.stamp);
    info.id = id;
    return info;
  }

  std::unique_ptr<StoredFile> Open(const std::string& path, Access, int& code) override {
    const auto entry = Guarded(*medium_, code, [&] { return medium_->volume.Stat(FatPath(path)); });
    if (code) return nullptr;
    if (!entry || (entry->attributes & fat::attr::kDirectory)) {
      code = entry ? doserr::kAccessDenied : doserr::kFileNotFound;
      return nullptr;
    }
    return std::make_unique<FatFile>(medium_, entry->ref);
  }

  std::unique_ptr<StoredFile> Create(const std::string& path, bool existing, bool exclusive,
                                     int& code) override {
    const auto entry = Guarded(*medium_, code, [&] {
      const fat::Entry made =
          medium_->volume.Create(FatPath(path), fat::attr::kArchive, fat::Stamp{}, exclusive);
      if (!existing) medium_->Renew(made.ref);
      return std::optional(made);
    });
    if (code) return nullptr;
    return std::make_unique<FatFile>(medium_, entry->ref);
  }

  int MakeFolder(const std::string& path, std::int64_t unix_time) override {
    int code = 0;
    Guarded(*medium_, code, [&] {
      medium_->volume.MakeFolder(FatPath(path), StampOf(unix_time));
      if (const auto made = medium_->volume.Stat(FatPath(path))) medium_->Renew(made->ref);
    });
    // A full disk or a full root makes no folder, as DOS says it.
    return code == doserr::kDiskFull ? doserr::kAccessDenied : code;
  }

  int RemoveFolder(const std::string& path) override {
    int code = 0;
    Guarded(*medium_, code, [&] { medium_->volume.RemoveFolder(FatPath(path)); });
    return code;
  }

  int Delete(const std::string& path) override {
    int code = 0;
    Guarded(*medium_, code, [&] { medium_->volume.Delete(FatPath(path)); });
    return code;
  }

  int Rename(const std::string& from, const std::string& to, bool replace) override {
    int code = 0;
    Guarded(*medium_, code, [&] {
      medium_->Renew(medium_->volume.Rename(FatPath(from), FatPath(to), replace).ref);
    });
    return code;
  }

  int SetTime(const std::string& path, std::int64_t unix_time) override {
    int code = 0;
    Guarded(*medium_, code, [&] {
      const auto entry = medium_->volume.Stat(FatPath(path));
      if (!entry) throw fat::FatError(fat::Errc::kNotFound, FatPath(path));
      medium_->volume.SetStamp(entry->ref, StampOf(unix_time));
    });
    return code;
  }

  DiskFree FreeSpace() override {
    int code = 0;
    const fat::FreeSpace free = Guarded(*medium_, code, [&] { return medium_->volume.Free(); });
    DiskFree out;
    out.sectors_per_cluster = static_cast<std::int16_t>(free.sectors_per_cluster);
    out.bytes_per_sector = static_cast<std::int16_t>(free.bytes_per_sector);
    out.total_clusters = static_cast<std::int16_t>(free.total_clusters);
    out.free_clusters = static_cast<std::int16_t>(free.free_clusters);
    return out;
  }

  void Flush() override {
    int code = 0;
    Guarded(*medium_, code, [&] { medium_->volume.Flush(); });
  }

 private:
  std::shared_ptr<Medium> medium_;
};

class FatDrive final : public Drive {
 public:
  FatDrive(std::unique_ptr<block::BlockDevice> device, std::string name)
      : medium_(std::make_shared<Medium>(std::move(device), std::move(name))),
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
      volume.layout =
          DiskLayout{512, static_cast<int>(free.sectors_per_cluster),
                     static_cast<int>(free.total_clusters), static_cast<int>(layout.root_entries)};
    } catch (const fat::FatError&) {
      // No FAT12 file system this drive can use (a damaged boot sector or FAT, or none yet):
      // nothing is written to it, and the question says so.
      unusable_ = MediumFault::kGeneralFailure;
      return std::nullopt;
    }
    volume.storage = storage_;
    volume.root = kRoot;
    // The same diskette put back unchanged is the same volume, so a file opened on it goes on;
    // one that another program changed meanwhile is another.
    volume.identity = medium_->name + "#" + std::to_string(volume.serial) + "#" +
                      std::to_string(medium_->volume.ContentEpoch());
    volume.short_names_only = true;
    volume.removable = true;
    volume.slow = medium_->device->Slow();
    return volume;
  }

  Outcome<> Format(const fat::FloppyKind& kind, std::uint32_t serial) {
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
    request.label_stamp = StampOf(std::time(nullptr));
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

std::unique_ptr<Drive> MakeFatDrive(std::unique_ptr<block::BlockDevice> device, std::string name) {
  return std::make_unique<FatDrive>(std::move(device), std::move(name));
}

Outcome<> FormatFatDrive(Drive& drive, std::string_view kind, std::uint32_t serial) {
  auto* fat_drive = dynamic_cast<FatDrive*>(&drive);
  const fat::FloppyKind* floppy = fat::KindNamed(kind);
  if (!fat_drive || !floppy) return Refusal{"no diskette drive"};
  return fat_drive->Format(*floppy, serial);
}

}  // namespace platform::dos
