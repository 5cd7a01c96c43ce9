// SPDX-License-Identifier: MIT
#include "platform/fat/fat_volume.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include "platform/fat/boot_sector.h"
#include "platform/fat/directory.h"
#include "platform/fat/fat_table.h"
#include "platform/fat/short_name.h"

namespace platform::fat {
namespace {

using block::Fault;
using block::kSectorBytes;

// The longest run of sectors moved by one device call.
constexpr std::uint32_t kMaxRun = 128;

Errc ErrcOf(Fault fault) {
  switch (fault) {
    case Fault::kNotReady:
      return Errc::kNotReady;
    case Fault::kWriteProtect:
      return Errc::kWriteProtect;
    default:
      return Errc::kGeneralFailure;
  }
}

std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t cut = path.find('\\');
    const std::string_view part = path.substr(0, cut);
    if (!part.empty()) parts.push_back(part);
    if (cut == std::string_view::npos) break;
    path.remove_prefix(cut + 1);
  }
  return parts;
}

bool IsDotName(const ShortName& name) { return name[0] == '.'; }

const std::vector<std::uint8_t>& Zeros() {
  static const std::vector<std::uint8_t> zeros(kMaxRun * kSectorBytes, 0);
  return zeros;
}

}  // namespace

class FatVolume::Impl {
 public:
  explicit Impl(block::BlockDevice& device) : device_(device) {}

  block::BlockDevice& device_;
  FaultHandler handler_;
  bool mounted_ = false;
  std::uint64_t generation_ = 0;
  // Which medium is in: a mount that finds another boot sector and FAT than the ones held
  // gives a new number, unless they are those of a medium met before and left unchanged.
  std::uint64_t content_epoch_ = 0;
  std::uint64_t epochs_ = 0;
  bool ever_mounted_ = false;
  std::map<std::vector<std::uint8_t>, std::uint64_t> left_;  // the media taken out, as left
  Sector boot_{};
  Layout layout_;
  FatTable fat_;
  std::vector<std::uint8_t> fat_on_medium_;  // the first copy as the medium holds it
  std::uint32_t next_free_ = kFirstCluster;
  // The chain last walked or grown, while the FAT stays as it was then.
  struct {
    std::uint16_t first = 0;
    std::uint64_t version = 0;
    std::vector<std::uint16_t> chain;
  } walked_;

  // An operation that writes: whatever it leaves half done in memory is dropped when it fails,
  // and read afresh from the medium by the next one.
  class Changing {
   public:
    explicit Changing(Impl& impl) : impl_(impl), exceptions_(std::uncaught_exceptions()) {
      impl_.Begin();
    }
    ~Changing() {
      if (std::uncaught_exceptions() > exceptions_) impl_.mounted_ = false;
    }

   private:
    Impl& impl_;
    int exceptions_;
  };

  // --- the device, with the fault handler's retries ---

  template <typename Io>
  void Access(bool writing, std::uint32_t sector, Io io) {
    for (;;) {
      const Fault fault = io();
      if (fault == Fault::kNone) return;
      if (!handler_ || !handler_(fault, writing))
        throw FatError(ErrcOf(fault), "sector " + std::to_string(sector));
      if (mounted_) CheckSameMedium();
    }
  }

  void ReadSectors(std::uint32_t first, std::span<std::uint8_t> out) {
    Access(false, first, [&] { return device_.Read(first, out); });
  }
  void WriteSectors(std::uint32_t first, std::span<const std::uint8_t> data) {
    Access(true, first, [&] { return device_.Write(first, data); });
  }

  // After a retry: the medium may have been swapped or changed meanwhile. The same boot sector
  // and FAT let the operation go on; anything else must not be written over.
  void CheckSameMedium() {
    if (device_.Probe() != Fault::kNone || device_.Generation() == generation_) return;
    Sector boot;
    std::vector<std::uint8_t> fat(fat_on_medium_.size());
    if (device_.Read(0, boot) != Fault::kNone ||
        device_.Read(layout_.FatStart(), fat) != Fault::kNone)
      return;  // the next try meets the fault again
    if (boot != boot_ || fat != fat_on_medium_) {
      mounted_ = false;
      throw FatError(Errc::kWrongMedium, "");
    }
    generation_ = device_.Generation();
  }

  void Begin() {
    for (;;) {
      const Fault fault = device_.Probe();
      if (fault == Fault::kNone) break;
      if (!handler_ || !handler_(fault, false)) throw FatError(ErrcOf(fault), "");
    }
    if (!mounted_ || device_.Generation() != generation_ || !CacheHolds()) Mount();
  }

  // Whether the medium still holds the boot sector and FAT kept here. An image file's time
  // moves in ticks of a few milliseconds: another program writing to it within the tick of our
  // own last write leaves it looking untouched, but not its FAT. A slow drive is spared the
  // read; its device looks at the boot sector of a drive left alone.
  bool CacheHolds() {
    if (device_.Slow()) return true;
    const std::uint32_t sectors = layout_.FatStart() + layout_.sectors_per_fat;
    std::vector<std::uint8_t> head(sectors * kSectorBytes);
    if (device_.Read(0, head) != Fault::kNone) return false;
    return std::equal(boot_.begin(), boot_.end(), head.begin()) &&
           std::equal(fat_on_medium_.begin(), fat_on_medium_.end(),
                      head.begin() + layout_.FatStart() * kSectorBytes);
  }

  void Mount() {
    mounted_ = false;
    Sector boot;
    ReadSectors(0, boot);
    const std::optional<Layout> layout = ParseBootSector(boot);
    if (!layout || layout->total_sectors > device_.SectorCount())
      throw FatError(Errc::kBadBootSector, "");
    std::vector<std::uint8_t> first(layout->sectors_per_fat * kSectorBytes);
    ReadSectors(layout->FatStart(), first);
    FatTable table(first, layout->clusters);
    const std::uint16_t head = table.Get(0);
    if (!table.Sound() || (head & 0xFF) != layout->media || head >> 8 != 0xF)
      throw FatError(Errc::kBadFat, "");
    // A copy that differs from the first is set right by the next write of the FAT.
    std::vector<std::uint8_t> copy(first.size());
    for (std::uint32_t k = 1; k < layout->fat_count; ++k) {
      ReadSectors(layout->FatStart() + k * layout->sectors_per_fat, copy);
      for (std::uint32_t s = 0; s < layout->sectors_per_fat; ++s)
        if (!std::equal(copy.begin() + s * kSectorBytes, copy.begin() + (s + 1) * kSectorBytes,
                        first.begin() + s * kSectorBytes))
          table.MarkDirty(s);
    }
    if (ever_mounted_ && (boot != boot_ || first != fat_on_medium_)) NoteMediumChange(boot, first);
    ever_mounted_ = true;
    boot_ = boot;
    layout_ = *layout;
    fat_ = std::move(table);
    fat_on_medium_ = std::move(first);
    next_free_ = kFirstCluster;
    walked_ = {};
    generation_ = device_.Generation();
    mounted_ = true;
  }

  // Remembers the medium held as it was left, and names the one now in.
  void NoteMediumChange(const Sector& boot, const std::vector<std::uint8_t>& fat) {
    constexpr std::size_t kMostRemembered = 32;
    if (left_.size() >= kMostRemembered) left_.clear();
    left_[Content(boot_, fat_on_medium_)] = content_epoch_;
    const auto known = left_.find(Content(boot, fat));
    content_epoch_ = known != left_.end() ? known->second : ++epochs_;
  }
  static std::vector<std::uint8_t> Content(const Sector& boot,
                                           const std::vector<std::uint8_t>& fat) {
    std::vector<std::uint8_t> content(boot.begin(), boot.end());
    content.insert(content.end(), fat.begin(), fat.end());
    return content;
  }

  // The FAT's changed sectors onto every copy.
  void Commit() {
    const std::set<std::uint32_t> dirty = fat_.TakeDirty();
    const std::span<const std::uint8_t> bytes = fat_.bytes();
    for (auto run = dirty.begin(); run != dirty.end();) {
      auto end = std::next(run);
      while (end != dirty.end() && *end == *std::prev(end) + 1) ++end;
      const std::uint32_t first = *run;
      const std::uint32_t count = *std::prev(end) - first + 1;
      const auto piece = bytes.subspan(first * kSectorBytes, count * kSectorBytes);
      for (std::uint32_t k = 0; k < layout_.fat_count; ++k)
        WriteSectors(layout_.FatStart() + k * layout_.sectors_per_fat + first, piece);
      std::copy(piece.begin(), piece.end(), fat_on_medium_.begin() + first * kSectorBytes);
      run = end;
    }
  }

  // --- clusters ---

  std::uint32_t ClusterBytes() const { return layout_.ClusterBytes(); }
  std::uint32_t SectorOf(std::uint16_t cluster) const {
    return layout_.DataStart() + (cluster - kFirstCluster) * layout_.sectors_per_cluster;
  }

  std::vector<std::uint16_t> Chain(std::uint16_t first) {
    if (first != 0 && walked_.first == first && walked_.version == fat_.version())
      return walked_.chain;
    std::vector<std::uint16_t> chain;
    for (std::uint16_t cluster = first; fat_.IsLink(cluster); cluster = fat_.Get(cluster)) {
      chain.push_back(cluster);
      if (chain.size() > layout_.clusters) throw FatError(Errc::kBadFat, "a chain runs in a loop");
    }
    Walked(chain);
    return chain;
  }
  void Walked(const std::vector<std::uint16_t>& chain) {
    if (!chain.empty()) walked_ = {chain.front(), fat_.version(), chain};
  }

  std::uint16_t Allocate() {
    const std::optional<std::uint16_t> cluster = fat_.FindFree(next_free_);
    if (!cluster) throw FatError(Errc::kDiskFull, "");
    fat_.Set(*cluster, kEndOfChain);
    next_free_ = *cluster + 1;
    return *cluster;
  }

  // Adds `count` clusters to the chain, all of them or none.
  void Extend(std::vector<std::uint16_t>& chain, std::uint32_t count) {
    if (count > fat_.FreeCount()) throw FatError(Errc::kDiskFull, "");
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint16_t cluster = Allocate();
      if (!chain.empty()) fat_.Set(chain.back(), cluster);
      chain.push_back(cluster);
    }
    Walked(chain);
  }

  void FreeChain(std::uint16_t first) {
    for (std::uint16_t cluster : Chain(first)) fat_.Set(cluster, kFreeCluster);
  }

  // Moves the file bytes [offset, offset + length) of `chain` into `to`, or else writes them
  // from `from` (zeros when there is none).
  void Transfer(const std::vector<std::uint16_t>& chain, std::uint64_t offset, std::size_t length,
                const std::uint8_t* from, std::uint8_t* to) {
    const std::uint32_t per_cluster = layout_.sectors_per_cluster;
    auto medium_sector = [&](std::uint64_t file_sector) {
      return SectorOf(chain[file_sector / per_cluster]) +
             static_cast<std::uint32_t>(file_sector % per_cluster);
    };
    std::size_t done = 0;
    while (done < length) {
      const std::uint64_t at = offset + done;
      const std::uint64_t file_sector = at / kSectorBytes;
      const std::size_t within = at % kSectorBytes;
      const std::uint32_t sector = medium_sector(file_sector);
      const std::size_t left = length - done;
      if (within != 0 || left < kSectorBytes) {
        Sector part;
        const std::size_t n = std::min<std::size_t>(kSectorBytes - within, left);
        ReadSectors(sector, part);
        if (to) {
          std::memcpy(to + done, part.data() + within, n);
        } else {
          if (from)
            std::memcpy(part.data() + within, from + done, n);
          else
            std::memset(part.data() + within, 0, n);
          WriteSectors(sector, part);
        }
        done += n;
        continue;
      }
      std::uint32_t run = 1;
      while (run < kMaxRun && (run + 1) * kSectorBytes <= left &&
             medium_sector(file_sector + run) == sector + run)
        ++run;
      const std::size_t bytes = run * kSectorBytes;
      if (to)
        ReadSectors(sector, {to + done, bytes});
      else
        WriteSectors(sector, {from ? from + done : Zeros().data(), bytes});
      done += bytes;
    }
  }
  void Zero(const std::vector<std::uint16_t>& chain, std::uint64_t offset, std::size_t length) {
    Transfer(chain, offset, length, nullptr, nullptr);
  }

  // --- directories ---

  DirImage LoadDir(std::uint16_t cluster) {
    DirImage dir;
    dir.cluster = cluster;
    if (cluster == 0) {
      for (std::uint32_t s = 0; s < layout_.RootSectors(); ++s)
        dir.sectors.push_back(layout_.RootStart() + s);
    } else {
      for (std::uint16_t c : Chain(cluster))
        for (std::uint32_t s = 0; s < layout_.sectors_per_cluster; ++s)
          dir.sectors.push_back(SectorOf(c) + s);
    }
    dir.bytes.resize(dir.sectors.size() * kSectorBytes);
    for (std::size_t i = 0; i < dir.sectors.size();) {
      std::size_t n = 1;
      while (i + n < dir.sectors.size() && dir.sectors[i + n] == dir.sectors[i] + n) ++n;
      ReadSectors(dir.sectors[i], {dir.bytes.data() + i * kSectorBytes, n * kSectorBytes});
      i += n;
    }
    return dir;
  }

  void StoreSlot(const DirImage& dir, std::size_t index) {
    WriteSectors(dir.sectors[index / slot::kPerSector], dir.SectorOf(index));
  }

  std::optional<std::size_t> FindIn(const DirImage& dir, const ShortName& name) const {
    for (std::size_t i = 0; i < dir.Slots(); ++i) {
      const std::uint8_t* entry = dir.Slot(i);
      if (entry[0] == slot::kEnd) break;
      if (InUse(entry) && !(entry[slot::kAttributes] & attr::kVolume) && NameOf(entry) == name)
        return i;
    }
    return std::nullopt;
  }

  std::uint16_t FolderCluster(std::string_view path) {
    std::uint16_t cluster = 0;
    for (std::string_view part : SplitPath(path)) {
      const std::optional<ShortName> name = PackName(part);
      if (!name) throw FatError(Errc::kPathNotFound, std::string(path));
      const DirImage dir = LoadDir(cluster);
      const std::optional<std::size_t> index = FindIn(dir, *name);
      if (!index || !(dir.Slot(*index)[slot::kAttributes] & attr::kDirectory))
        throw FatError(Errc::kPathNotFound, std::string(path));
      cluster = Get16(dir.Slot(*index) + slot::kFirstCluster);
    }
    return cluster;
  }

  struct Parent {
    DirImage dir;
    ShortName name;
  };

  // The folder a path's last name is in, and that name; kPathNotFound for a missing folder.
  Parent ParentOf(std::string_view path, bool new_name) {
    std::vector<std::string_view> parts = SplitPath(path);
    if (parts.empty()) throw FatError(Errc::kAccessDenied, std::string(path));
    const std::string_view last = parts.back();
    const std::string_view folder = path.substr(0, last.data() - path.data());
    Parent parent{LoadDir(FolderCluster(folder)), {}};
    const std::optional<ShortName> name = PackName(last);
    if (!name || (new_name && IsDotName(*name)))
      throw FatError(new_name ? Errc::kInvalidName : Errc::kNotFound, std::string(path));
    parent.name = *name;
    return parent;
  }

  struct Located {
    DirImage dir;
    std::size_t index;
    std::uint8_t* entry() { return dir.Slot(index); }
    std::uint8_t attributes() { return entry()[slot::kAttributes]; }
    std::uint16_t first_cluster() { return Get16(entry() + slot::kFirstCluster); }
  };

  std::optional<Located> Locate(std::string_view path) {
    std::vector<std::string_view> parts = SplitPath(path);
    if (parts.empty()) return std::nullopt;
    const std::string_view last = parts.back();
    DirImage dir = LoadDir(FolderCluster(path.substr(0, last.data() - path.data())));
    const std::optional<ShortName> name = PackName(last);
    if (!name) return std::nullopt;
    const std::optional<std::size_t> index = FindIn(dir, *name);
    if (!index) return std::nullopt;
    return Located{std::move(dir), *index};
  }

  // A free slot, for which a sub-directory grows by a zeroed cluster (its FAT link is
  // committed by the caller before the slot is written).
  std::size_t FreeSlot(DirImage& dir) {
    for (std::size_t i = 0; i < dir.Slots(); ++i) {
      const std::uint8_t first = dir.Slot(i)[0];
      if (first == slot::kEnd || first == slot::kFree) return i;
    }
    if (dir.cluster == 0) throw FatError(Errc::kRootFull, "");
    std::vector<std::uint16_t> chain = Chain(dir.cluster);
    Extend(chain, 1);
    const std::uint16_t cluster = chain.back();
    Zero(chain, static_cast<std::uint64_t>(chain.size() - 1) * ClusterBytes(), ClusterBytes());
    const std::size_t index = dir.Slots();
    for (std::uint32_t s = 0; s < layout_.sectors_per_cluster; ++s)
      dir.sectors.push_back(SectorOf(cluster) + s);
    dir.bytes.resize(dir.sectors.size() * kSectorBytes, 0);
    return index;
  }

  // Frees the 8.3 entry at `index` (unless `keep_entry`) and the long-name entries that lead
  // up to it, and writes their sectors.
  void Remove(DirImage& dir, std::size_t index, bool keep_entry = false) {
    std::set<std::size_t> sectors;
    const std::uint8_t checksum = LongNameChecksum(NameOf(dir.Slot(index)));
    for (std::size_t i = index; i-- > 0;) {
      std::uint8_t* part = dir.Slot(i);
      if (!IsLongNamePart(part) || part[slot::kLongChecksum] != checksum) break;
      const bool last_part = part[0] & slot::kLastLongPart;
      part[0] = slot::kFree;
      sectors.insert(i / slot::kPerSector);
      if (last_part) break;
    }
    if (!keep_entry) dir.Slot(index)[0] = slot::kFree;
    sectors.insert(index / slot::kPerSector);
    for (std::size_t s : sectors) StoreSlot(dir, s * slot::kPerSector);
  }

  // Whether folder `cluster` is `folder` or lies below it.
  bool Below(std::uint16_t cluster, std::uint16_t folder) {
    std::uint16_t up = cluster;
    for (std::uint32_t depth = 0; up != 0 && depth <= layout_.clusters; ++depth) {
      if (up == folder) return true;
      up = Get16(LoadDir(up).Slot(1) + slot::kFirstCluster);
    }
    if (up != 0) throw FatError(Errc::kBadFat, "folders lead up in a loop");
    return false;
  }

  // Moves the entry into another folder under the target's name: the new entry first, then
  // the old one freed, then a moved folder's ".." led to its new parent.
  Entry Move(DirImage& from, std::size_t index, Parent& target) {
    const std::size_t to = FreeSlot(target.dir);
    Commit();
    std::copy(from.Slot(index), from.Slot(index) + slot::kBytes, target.dir.Slot(to));
    std::copy(target.name.begin(), target.name.end(), target.dir.Slot(to));
    StoreSlot(target.dir, to);
    Remove(from, index);
    const std::uint8_t* moved = target.dir.Slot(to);
    if (moved[slot::kAttributes] & attr::kDirectory) {
      DirImage inside = LoadDir(Get16(moved + slot::kFirstCluster));
      Put16(inside.Slot(1) + slot::kFirstCluster, target.dir.cluster);
      StoreSlot(inside, 1);
    }
    return Decode(moved, target.dir.Ref(to));
  }

  // --- entries by their place ---

  struct AtRef {
    Sector sector;
    std::uint8_t* entry() { return sector.data() + ref.slot * slot::kBytes; }
    EntryRef ref;
  };

  AtRef Read(EntryRef ref, bool file_only) {
    if (ref.sector < layout_.RootStart() || ref.sector >= layout_.total_sectors ||
        ref.slot >= slot::kPerSector)
      throw FatError(Errc::kStale, "");
    AtRef at{{}, ref};
    ReadSectors(ref.sector, at.sector);
    const std::uint8_t attributes = at.entry()[slot::kAttributes];
    if (!InUse(at.entry()) || (attributes & attr::kVolume) ||
        (file_only && (attributes & attr::kDirectory)))
      throw FatError(Errc::kStale, "");
    return at;
  }

  void Store(const AtRef& at) { WriteSectors(at.ref.sector, at.sector); }

  // The entry's new size and chain, written after the data and the FAT.
  void Resize(AtRef& at, const std::vector<std::uint16_t>& chain, std::uint32_t size) {
    std::uint8_t* entry = at.entry();
    Put32(entry + slot::kSize, size);
    Put16(entry + slot::kFirstCluster, chain.empty() ? 0 : chain.front());
    entry[slot::kAttributes] |= attr::kArchive;
    Store(at);
  }

  std::uint32_t ClustersFor(std::uint64_t bytes) const {
    return static_cast<std::uint32_t>((bytes + ClusterBytes() - 1) / ClusterBytes());
  }
};

FatVolume::FatVolume(block::BlockDevice& device) : impl_(std::make_unique<Impl>(device)) {}
FatVolume::~FatVolume() = default;

FaultHandler FatVolume::SetFaultHandler(FaultHandler handler) {
  std::swap(handler, impl_->handler_);
  return handler;
}

void FatVolume::Mount() {
  impl_->mounted_ = false;
  impl_->Begin();
}

std::uint64_t FatVolume::MediumGeneration() const { return impl_->generation_; }

std::uint64_t FatVolume::ContentEpoch() const { return impl_->content_epoch_; }

const Layout& FatVolume::layout() {
  impl_->Begin();
  return impl_->layout_;
}

const DisketteKind* FatVolume::Kind() {
  const Layout& layout = this->layout();
  const DisketteKind* kind = KindOfSize(layout.total_sectors);
  return kind && kind->Matches(layout) ? kind : nullptr;
}

std::optional<Entry> FatVolume::Stat(std::string_view path) {
  impl_->Begin();
  if (SplitPath(path).empty()) {
    Entry root;
    root.attributes = attr::kDirectory;
    return root;
  }
  std::optional<Impl::Located> found = impl_->Locate(path);
  if (!found) return std::nullopt;
  return Decode(found->entry(), found->dir.Ref(found->index));
}

std::vector<Entry> FatVolume::List(std::string_view folder) {
  impl_->Begin();
  const DirImage dir = impl_->LoadDir(impl_->FolderCluster(folder));
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < dir.Slots(); ++i) {
    const std::uint8_t* entry = dir.Slot(i);
    if (entry[0] == slot::kEnd) break;
    if (InUse(entry) && !(entry[slot::kAttributes] & attr::kVolume))
      entries.push_back(Decode(entry, dir.Ref(i)));
  }
  return entries;
}

void FatVolume::MakeFolder(std::string_view path, Stamp stamp) {
  Impl::Changing changing(*impl_);
  Impl::Parent parent = impl_->ParentOf(path, true);
  if (impl_->FindIn(parent.dir, parent.name)) throw FatError(Errc::kExists, std::string(path));
  const std::size_t index = impl_->FreeSlot(parent.dir);
  std::vector<std::uint16_t> chain;
  impl_->Extend(chain, 1);
  std::vector<std::uint8_t> cluster(impl_->ClusterBytes(), 0);
  Encode(cluster.data(), *PackName("."), attr::kDirectory, stamp, chain.front(), 0);
  Encode(cluster.data() + slot::kBytes, *PackName(".."), attr::kDirectory, stamp,
         parent.dir.cluster, 0);
  impl_->Transfer(chain, 0, cluster.size(), cluster.data(), nullptr);
  impl_->Commit();
  Encode(parent.dir.Slot(index), parent.name, attr::kDirectory, stamp, chain.front(), 0);
  impl_->StoreSlot(parent.dir, index);
}

void FatVolume::RemoveFolder(std::string_view path) {
  Impl::Changing changing(*impl_);
  std::optional<Impl::Located> found = impl_->Locate(path);
  if (SplitPath(path).empty()) throw FatError(Errc::kAccessDenied, std::string(path));
  if (!found || !(found->attributes() & attr::kDirectory))
    throw FatError(Errc::kPathNotFound, std::string(path));
  if (IsDotName(NameOf(found->entry())) || (found->attributes() & attr::kReadOnly))
    throw FatError(Errc::kAccessDenied, std::string(path));
  const std::uint16_t first = found->first_cluster();
  const DirImage inside = impl_->LoadDir(first);
  for (std::size_t i = 0; i < inside.Slots(); ++i) {
    const std::uint8_t* entry = inside.Slot(i);
    if (entry[0] == slot::kEnd) break;
    if (InUse(entry) && !IsDotName(NameOf(entry)))
      throw FatError(Errc::kNotEmpty, std::string(path));
  }
  impl_->Remove(found->dir, found->index);
  impl_->FreeChain(first);
  impl_->Commit();
}

Entry FatVolume::Create(std::string_view path, std::uint8_t attributes, Stamp stamp,
                        bool exclusive) {
  Impl::Changing changing(*impl_);
  Impl::Parent parent = impl_->ParentOf(path, true);
  attributes = static_cast<std::uint8_t>((attributes & ~(attr::kDirectory | attr::kVolume)) |
                                         attr::kArchive);
  if (const std::optional<std::size_t> index = impl_->FindIn(parent.dir, parent.name)) {
    std::uint8_t* entry = parent.dir.Slot(*index);
    if (exclusive) throw FatError(Errc::kExists, std::string(path));
    if (entry[slot::kAttributes] & (attr::kDirectory | attr::kReadOnly))
      throw FatError(Errc::kAccessDenied, std::string(path));
    const std::uint16_t first = Get16(entry + slot::kFirstCluster);
    entry[slot::kAttributes] = attributes;
    Put16(entry + slot::kTime, stamp.time);
    Put16(entry + slot::kDate, stamp.date);
    Put16(entry + slot::kFirstCluster, 0);
    Put32(entry + slot::kSize, 0);
    impl_->StoreSlot(parent.dir, *index);
    impl_->FreeChain(first);
    impl_->Commit();
    return Decode(entry, parent.dir.Ref(*index));
  }
  const std::size_t index = impl_->FreeSlot(parent.dir);
  impl_->Commit();
  Encode(parent.dir.Slot(index), parent.name, attributes, stamp, 0, 0);
  impl_->StoreSlot(parent.dir, index);
  return Decode(parent.dir.Slot(index), parent.dir.Ref(index));
}

void FatVolume::Delete(std::string_view path) {
  Impl::Changing changing(*impl_);
  std::optional<Impl::Located> found = impl_->Locate(path);
  if (!found) throw FatError(Errc::kNotFound, std::string(path));
  if (found->attributes() & (attr::kDirectory | attr::kReadOnly))
    throw FatError(Errc::kAccessDenied, std::string(path));
  const std::uint16_t first = found->first_cluster();
  impl_->Remove(found->dir, found->index);
  impl_->FreeChain(first);
  impl_->Commit();
}

Entry FatVolume::Rename(std::string_view from, std::string_view to, bool replace) {
  Impl::Changing changing(*impl_);
  std::optional<Impl::Located> source = impl_->Locate(from);
  if (!source) throw FatError(Errc::kNotFound, std::string(from));
  if (IsDotName(NameOf(source->entry()))) throw FatError(Errc::kAccessDenied, std::string(from));
  const bool folder = source->attributes() & attr::kDirectory;
  Impl::Parent target = impl_->ParentOf(to, true);
  const bool same_folder = target.dir.cluster == source->dir.cluster;
  // One image of a folder that is both, so that no write undoes another.
  DirImage& from_dir = same_folder ? target.dir : source->dir;
  const std::size_t from_index = source->index;
  const std::uint16_t moved_cluster = Get16(from_dir.Slot(from_index) + slot::kFirstCluster);
  if (folder && !same_folder && impl_->Below(target.dir.cluster, moved_cluster))
    throw FatError(Errc::kAccessDenied, std::string(to));
  if (const std::optional<std::size_t> existing = impl_->FindIn(target.dir, target.name)) {
    if (same_folder && *existing == from_index)
      return Decode(target.dir.Slot(*existing), target.dir.Ref(*existing));
    const std::uint8_t* entry = target.dir.Slot(*existing);
    if (!replace) throw FatError(Errc::kExists, std::string(to));
    if (folder || (entry[slot::kAttributes] & (attr::kDirectory | attr::kReadOnly)))
      throw FatError(Errc::kAccessDenied, std::string(to));
    const std::uint16_t first = Get16(entry + slot::kFirstCluster);
    impl_->Remove(target.dir, *existing);
    impl_->FreeChain(first);
    impl_->Commit();
  }
  if (same_folder) {
    impl_->Remove(from_dir, from_index, true);
    std::copy(target.name.begin(), target.name.end(), from_dir.Slot(from_index));
    impl_->StoreSlot(from_dir, from_index);
    return Decode(from_dir.Slot(from_index), from_dir.Ref(from_index));
  }
  return impl_->Move(from_dir, from_index, target);
}

Entry FatVolume::At(EntryRef file) {
  impl_->Begin();
  Impl::AtRef at = impl_->Read(file, true);
  return Decode(at.entry(), file);
}

std::size_t FatVolume::Read(EntryRef file, std::uint64_t offset, std::span<std::uint8_t> out) {
  impl_->Begin();
  Impl::AtRef at = impl_->Read(file, true);
  const std::uint32_t size = Get32(at.entry() + slot::kSize);
  const std::vector<std::uint16_t> chain = impl_->Chain(Get16(at.entry() + slot::kFirstCluster));
  const std::uint64_t end =
      std::min<std::uint64_t>({size, offset + out.size(),
                               static_cast<std::uint64_t>(chain.size()) * impl_->ClusterBytes()});
  if (offset >= end) return 0;
  impl_->Transfer(chain, offset, end - offset, nullptr, out.data());
  return end - offset;
}

std::size_t FatVolume::Write(EntryRef file, std::uint64_t offset,
                             std::span<const std::uint8_t> data) {
  Impl::Changing changing(*impl_);
  Impl::AtRef at = impl_->Read(file, true);
  if (data.empty()) return 0;
  const std::uint32_t size = Get32(at.entry() + slot::kSize);
  std::vector<std::uint16_t> chain = impl_->Chain(Get16(at.entry() + slot::kFirstCluster));
  std::uint64_t end = std::min<std::uint64_t>(offset + data.size(), 0xFFFFFFFF);
  const std::uint32_t room = static_cast<std::uint32_t>(chain.size()) + impl_->fat_.FreeCount();
  end = std::min<std::uint64_t>(end, static_cast<std::uint64_t>(room) * impl_->ClusterBytes());
  if (end <= offset) return 0;
  const std::uint32_t wanted = impl_->ClustersFor(std::max<std::uint64_t>(end, size));
  if (wanted > chain.size())
    impl_->Extend(chain, wanted - static_cast<std::uint32_t>(chain.size()));
  if (offset > size) impl_->Zero(chain, size, offset - size);
  impl_->Transfer(chain, offset, end - offset, data.data(), nullptr);
  impl_->Commit();
  impl_->Resize(at, chain, static_cast<std::uint32_t>(std::max<std::uint64_t>(end, size)));
  return end - offset;
}

void FatVolume::SetStamp(EntryRef entry, Stamp stamp) {
  Impl::Changing changing(*impl_);
  Impl::AtRef at = impl_->Read(entry, false);
  Put16(at.entry() + slot::kTime, stamp.time);
  Put16(at.entry() + slot::kDate, stamp.date);
  impl_->Store(at);
}

void FatVolume::SetAttributes(EntryRef entry, std::uint8_t attributes) {
  Impl::Changing changing(*impl_);
  Impl::AtRef at = impl_->Read(entry, false);
  constexpr std::uint8_t kKept = attr::kDirectory | attr::kVolume;
  std::uint8_t& stored = at.entry()[slot::kAttributes];
  stored = static_cast<std::uint8_t>((attributes & ~kKept) | (stored & kKept));
  impl_->Store(at);
}

FreeSpace FatVolume::Free() {
  impl_->Begin();
  return {impl_->fat_.FreeCount(), impl_->layout_.clusters, impl_->layout_.sectors_per_cluster,
          kSectorBytes};
}

namespace {

std::optional<std::size_t> LabelSlot(const DirImage& root) {
  for (std::size_t i = 0; i < root.Slots(); ++i) {
    const std::uint8_t* entry = root.Slot(i);
    if (entry[0] == slot::kEnd) break;
    if (InUse(entry) && (entry[slot::kAttributes] & attr::kVolume)) return i;
  }
  return std::nullopt;
}

}  // namespace

std::string FatVolume::Label() {
  impl_->Begin();
  const DirImage root = impl_->LoadDir(0);
  const std::optional<std::size_t> index = LabelSlot(root);
  return index ? UnpackLabel(NameOf(root.Slot(*index))) : "";
}

void FatVolume::SetLabel(std::string_view label, Stamp stamp) {
  Impl::Changing changing(*impl_);
  DirImage root = impl_->LoadDir(0);
  std::optional<std::size_t> index = LabelSlot(root);
  ShortName packed;
  if (label.empty()) {
    packed = *PackLabel("NO NAME");
    if (index) impl_->Remove(root, *index);
  } else {
    const std::optional<ShortName> given = PackLabel(label);
    if (!given) throw FatError(Errc::kInvalidName, std::string(label));
    packed = *given;
    if (!index) index = impl_->FreeSlot(root);
    Encode(root.Slot(*index), packed, attr::kVolume, stamp, 0, 0);
    impl_->StoreSlot(root, *index);
  }
  if (HasLabelField(impl_->boot_)) {
    Sector boot = impl_->boot_;
    SetBootLabel(boot, packed);
    impl_->WriteSectors(0, boot);
    impl_->boot_ = boot;
  }
}

std::uint32_t FatVolume::Serial() {
  impl_->Begin();
  return BootSerial(impl_->boot_);
}

void FatVolume::Flush() {
  impl_->Begin();
  impl_->Access(true, 0, [&] { return impl_->device_.Flush(); });
}

}  // namespace platform::fat
