// SPDX-License-Identifier: MIT
#include "platform/fat/fat_volume.h"

#include <algorithm>
#include <limits>

#include "platform/fat/clusters.h"
#include "platform/fat/damage.h"
#include "platform/fat/directories.h"
#include "platform/fat/medium.h"

namespace platform::fat {

// The medium, its cluster chains and its directories: every operation below works on these.
class FatVolume::Impl {
 public:
  explicit Impl(block::BlockDevice& device) : medium(device) { dirs.SetDamage(&damage); }

  // Looks at the medium before an operation; a medium read afresh gives its FAT to the chains,
  // and its chains and folders are checked.
  // The directory images held go with a medium read afresh, and with one another program wrote
  // to meanwhile (the same boot sector and FAT, another generation).
  void Begin() {
    std::optional<FatTable> table = medium.Look();
    if (!table && medium.Generation() == held_generation) return;
    dirs.Forget();
    held_generation = medium.Generation();
    if (!table) return;
    chains.Take(std::move(*table));
    damage = {};
    try {
      damage = Damage::Find(dirs, chains.table(), chains.Bytes());
    } catch (...) {
      medium.Drop();  // checked again by the next operation
      throw;
    }
    Reattach();
  }

  // A fresh file's entry emptied while its chain grew, and what it held before: an operation
  // that failed in between (a fault, another diskette come in) leaves it so on the medium, and
  // the first look at that medium again gives it back its chain and size, before anything
  // reads the entry.
  struct Detached {
    EntryRef ref;
    std::uint16_t first = 0;
    std::uint32_t size = 0;
    std::uint64_t epoch = 0;
  };
  std::optional<Detached> detached;

  void Reattach() {
    if (!detached || detached->epoch != medium.ContentEpoch() || damage.Any()) return;
    try {
      Directories::AtRef at = dirs.Read(detached->ref, true);
      if (Get16(at.entry() + slot::kFirstCluster) == 0 && Get32(at.entry() + slot::kSize) == 0)
        dirs.Resize(at, chains.Chain(detached->first), detached->size);
      detached.reset();
    } catch (const FatError& error) {
      if (error.code() == Errc::kStale) detached.reset();  // the file is gone meanwhile
    }
  }

  // An operation that writes: whatever it leaves half done in memory is dropped when it fails,
  // and read afresh from the medium by the next one.
  class Changing {
   public:
    explicit Changing(Impl& impl) : impl_(impl), exceptions_(std::uncaught_exceptions()) {
      impl_.Begin();
      // Writing over damage spreads it: a freed cluster of a cross-linked chain is another
      // file's, a grown looping chain takes clusters for ever.
      if (impl_.damage.Any()) throw FatError(Errc::kDamaged, impl_.damage.What());
    }
    ~Changing() {
      if (std::uncaught_exceptions() > exceptions_) impl_.medium.Drop();
    }

   private:
    Impl& impl_;
    int exceptions_;
  };

  Medium medium;
  Clusters chains{medium};
  Directories dirs{medium, chains};
  Damage damage;
  std::uint64_t held_generation = 0;  // the medium's, when the directories held were read
};

FatVolume::FatVolume(block::BlockDevice& device) : impl_(std::make_unique<Impl>(device)) {}
FatVolume::~FatVolume() = default;

FaultHandler FatVolume::SetFaultHandler(FaultHandler handler) {
  return impl_->medium.SetFaultHandler(std::move(handler));
}

void FatVolume::Mount() {
  impl_->medium.Drop();
  impl_->Begin();
}

std::uint64_t FatVolume::MediumGeneration() const { return impl_->medium.Generation(); }

std::uint64_t FatVolume::ContentEpoch() const { return impl_->medium.ContentEpoch(); }

const Layout& FatVolume::layout() {
  impl_->Begin();
  return impl_->medium.layout();
}

std::string FatVolume::Damaged() {
  impl_->Begin();
  return impl_->damage.What();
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
  std::optional<Directories::Located> found = impl_->dirs.Locate(path);
  if (!found) return std::nullopt;
  return Decode(found->entry(), found->dir.Ref(found->index));
}

std::optional<Entry> FatVolume::FindAnyCase(std::string_view folder, std::string_view name) {
  impl_->Begin();
  const DirImage& dir = impl_->dirs.Load(impl_->dirs.FolderCluster(folder));
  const std::optional<std::size_t> index = impl_->dirs.FindAnyCase(dir, name);
  if (!index) return std::nullopt;
  return Decode(dir.Slot(*index), dir.Ref(*index));
}

std::vector<Entry> FatVolume::List(std::string_view folder) {
  return ListFrom(folder, 0, std::numeric_limits<std::size_t>::max()).entries;
}

FatVolume::ListedSlots FatVolume::ListFrom(std::string_view folder, std::size_t from,
                                           std::size_t most) {
  impl_->Begin();
  const DirImage& dir = impl_->dirs.Load(impl_->dirs.FolderCluster(folder));
  ListedSlots listed;
  std::size_t i = from;
  for (; i < dir.Slots() && listed.entries.size() < most; ++i) {
    const std::uint8_t* entry = dir.Slot(i);
    if (entry[0] == slot::kEnd) break;
    if (InUse(entry) && !(entry[slot::kAttributes] & attr::kVolume))
      listed.entries.push_back(Decode(entry, dir.Ref(i)));
  }
  listed.next = i;
  listed.more = i < dir.Slots() && dir.Slot(i)[0] != slot::kEnd;
  return listed;
}

void FatVolume::MakeFolder(std::string_view path, Stamp stamp) {
  Impl::Changing changing(*impl_);
  Directories::Parent parent = impl_->dirs.ParentOf(path, true);
  if (impl_->dirs.Find(parent.dir, parent.name)) throw FatError(Errc::kExists, std::string(path));
  const std::size_t index = impl_->dirs.FreeSlot(parent.dir);
  std::vector<std::uint16_t> chain;
  impl_->chains.Extend(chain, 1);
  std::vector<std::uint8_t> cluster(impl_->chains.Bytes(), 0);
  Encode(cluster.data(), *PackName("."), attr::kDirectory, stamp, chain.front(), 0);
  Encode(cluster.data() + slot::kBytes, *PackName(".."), attr::kDirectory, stamp,
         parent.dir.cluster, 0);
  impl_->chains.Transfer(chain, 0, cluster.size(), cluster.data(), nullptr);
  impl_->chains.Commit();
  Encode(parent.dir.Slot(index), parent.name, attr::kDirectory, stamp, chain.front(), 0);
  impl_->dirs.StoreSlot(parent.dir, index);
}

void FatVolume::RemoveFolder(std::string_view path) {
  Impl::Changing changing(*impl_);
  std::optional<Directories::Located> found = impl_->dirs.Locate(path);
  if (SplitPath(path).empty()) throw FatError(Errc::kAccessDenied, std::string(path));
  if (!found || !(found->attributes() & attr::kDirectory))
    throw FatError(Errc::kPathNotFound, std::string(path));
  if (IsDotName(NameOf(found->entry())) || (found->attributes() & attr::kReadOnly))
    throw FatError(Errc::kAccessDenied, std::string(path));
  const std::uint16_t first = found->first_cluster();
  const DirImage& inside = impl_->dirs.Load(first);
  for (std::size_t i = 0; i < inside.Slots(); ++i) {
    const std::uint8_t* entry = inside.Slot(i);
    if (entry[0] == slot::kEnd) break;
    if (InUse(entry) && !IsDotName(NameOf(entry)))
      throw FatError(Errc::kNotEmpty, std::string(path));
  }
  impl_->dirs.Forget(first);
  impl_->dirs.Remove(found->dir, found->index);
  impl_->chains.Free(first);
  impl_->chains.Commit();
}

Entry FatVolume::Create(std::string_view path, std::uint8_t attributes, Stamp stamp,
                        bool exclusive) {
  Impl::Changing changing(*impl_);
  Directories::Parent parent = impl_->dirs.ParentOf(path, true);
  attributes = static_cast<std::uint8_t>((attributes & ~(attr::kDirectory | attr::kVolume)) |
                                         attr::kArchive);
  if (const std::optional<std::size_t> index = impl_->dirs.Find(parent.dir, parent.name)) {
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
    impl_->dirs.StoreSlot(parent.dir, *index);
    impl_->chains.Free(first);
    impl_->chains.Commit();
    return Decode(entry, parent.dir.Ref(*index));
  }
  const std::size_t index = impl_->dirs.FreeSlot(parent.dir);
  impl_->chains.Commit();
  Encode(parent.dir.Slot(index), parent.name, attributes, stamp, 0, 0);
  impl_->dirs.StoreSlot(parent.dir, index);
  return Decode(parent.dir.Slot(index), parent.dir.Ref(index));
}

void FatVolume::Delete(std::string_view path) {
  Impl::Changing changing(*impl_);
  std::optional<Directories::Located> found = impl_->dirs.Locate(path);
  if (!found) throw FatError(Errc::kNotFound, std::string(path));
  if (found->attributes() & (attr::kDirectory | attr::kReadOnly))
    throw FatError(Errc::kAccessDenied, std::string(path));
  const std::uint16_t first = found->first_cluster();
  impl_->dirs.Remove(found->dir, found->index);
  impl_->chains.Free(first);
  impl_->chains.Commit();
}

Entry FatVolume::Rename(std::string_view from, std::string_view to, bool replace) {
  Impl::Changing changing(*impl_);
  std::optional<Directories::Located> source = impl_->dirs.Locate(from);
  if (!source) throw FatError(Errc::kNotFound, std::string(from));
  if (IsDotName(NameOf(source->entry()))) throw FatError(Errc::kAccessDenied, std::string(from));
  const bool folder = source->attributes() & attr::kDirectory;
  // A folder's ".." is led to its new parent: one without a cluster of the medium has none to
  // lead, and cluster 0 would be the root's first sector.
  if (folder && !impl_->chains.table().IsLink(source->first_cluster()))
    throw FatError(Errc::kDataError, std::string(from));
  Directories::Parent target = impl_->dirs.ParentOf(to, true);
  const bool same_folder = target.dir.cluster == source->dir.cluster;
  // One image of a folder that is both, so that no write undoes another.
  DirImage& from_dir = same_folder ? target.dir : source->dir;
  const std::size_t from_index = source->index;
  const std::uint16_t moved_cluster = Get16(from_dir.Slot(from_index) + slot::kFirstCluster);
  if (folder && !same_folder && impl_->dirs.Below(target.dir.cluster, moved_cluster))
    throw FatError(Errc::kAccessDenied, std::string(to));
  if (const std::optional<std::size_t> existing = impl_->dirs.Find(target.dir, target.name)) {
    if (same_folder && *existing == from_index)
      return Decode(target.dir.Slot(*existing), target.dir.Ref(*existing));
    const std::uint8_t* entry = target.dir.Slot(*existing);
    if (!replace) throw FatError(Errc::kExists, std::string(to));
    if (folder || (entry[slot::kAttributes] & (attr::kDirectory | attr::kReadOnly)))
      throw FatError(Errc::kAccessDenied, std::string(to));
    const std::uint16_t first = Get16(entry + slot::kFirstCluster);
    impl_->dirs.Remove(target.dir, *existing);
    impl_->chains.Free(first);
    impl_->chains.Commit();
  }
  if (same_folder) {
    impl_->dirs.Remove(from_dir, from_index, true);
    std::copy(target.name.begin(), target.name.end(), from_dir.Slot(from_index));
    impl_->dirs.StoreSlot(from_dir, from_index);
    return Decode(from_dir.Slot(from_index), from_dir.Ref(from_index));
  }
  return impl_->dirs.Move(from_dir, from_index, target);
}

Entry FatVolume::At(EntryRef file) {
  impl_->Begin();
  Directories::AtRef at = impl_->dirs.Read(file, true);
  return Decode(at.entry(), file);
}

std::size_t FatVolume::Read(EntryRef file, std::uint64_t offset, std::span<std::uint8_t> out) {
  impl_->Begin();
  Directories::AtRef at = impl_->dirs.Read(file, true);
  if (impl_->damage.Holds(file)) throw FatError(Errc::kDataError, impl_->damage.What());
  const std::uint32_t size = Get32(at.entry() + slot::kSize);
  const std::vector<std::uint16_t> chain =
      impl_->chains.Chain(Get16(at.entry() + slot::kFirstCluster));
  const std::uint64_t room = static_cast<std::uint64_t>(chain.size()) * impl_->chains.Bytes();
  const std::uint64_t end = std::min<std::uint64_t>({size, offset + out.size(), room});
  // Bytes the size promises and no cluster holds are no end of file.
  if (end < std::min<std::uint64_t>(size, offset + out.size()))
    throw FatError(Errc::kDataError, "a file's size runs past its chain");
  if (offset >= end) return 0;
  impl_->chains.Transfer(chain, offset, end - offset, nullptr, out.data());
  return end - offset;
}

std::size_t FatVolume::Write(EntryRef file, std::uint64_t offset,
                             std::span<const std::uint8_t> data, bool fresh) {
  Impl::Changing changing(*impl_);
  Directories::AtRef at = impl_->dirs.Read(file, true);
  if (data.empty()) return 0;
  const std::uint32_t size = Get32(at.entry() + slot::kSize);
  std::vector<std::uint16_t> chain = impl_->chains.Chain(Get16(at.entry() + slot::kFirstCluster));
  std::uint64_t end = std::min<std::uint64_t>(offset + data.size(), 0xFFFFFFFF);
  const std::uint32_t room = static_cast<std::uint32_t>(chain.size()) + impl_->chains.FreeCount();
  end = std::min<std::uint64_t>(end, static_cast<std::uint64_t>(room) * impl_->chains.Bytes());
  if (end <= offset) return 0;
  const std::uint32_t wanted = impl_->chains.For(std::max<std::uint64_t>(end, size));
  const bool detach = fresh && !chain.empty() && wanted > chain.size();
  const std::uint16_t first = chain.empty() ? 0 : chain.front();
  if (wanted > chain.size())
    impl_->chains.Extend(chain, wanted - static_cast<std::uint32_t>(chain.size()));
  if (offset > size) impl_->chains.Zero(chain, size, offset - size);
  impl_->chains.Transfer(chain, offset, end - offset, data.data(), nullptr);
  if (detach) {
    impl_->chains.CommitNew();
    impl_->detached = Impl::Detached{file, first, size, impl_->medium.ContentEpoch()};
    impl_->dirs.Resize(at, {}, 0);
  }
  impl_->chains.Commit();
  impl_->dirs.Resize(at, chain, static_cast<std::uint32_t>(std::max<std::uint64_t>(end, size)));
  impl_->detached.reset();
  return end - offset;
}

void FatVolume::SetStamp(EntryRef entry, Stamp stamp) {
  Impl::Changing changing(*impl_);
  Directories::AtRef at = impl_->dirs.Read(entry, false);
  Put16(at.entry() + slot::kTime, stamp.time);
  Put16(at.entry() + slot::kDate, stamp.date);
  impl_->dirs.Store(at);
}

void FatVolume::SetAttributes(EntryRef entry, std::uint8_t attributes) {
  Impl::Changing changing(*impl_);
  Directories::AtRef at = impl_->dirs.Read(entry, false);
  constexpr std::uint8_t kKept = attr::kDirectory | attr::kVolume;
  std::uint8_t& stored = at.entry()[slot::kAttributes];
  stored = static_cast<std::uint8_t>((attributes & ~kKept) | (stored & kKept));
  impl_->dirs.Store(at);
}

FreeSpace FatVolume::Free() {
  impl_->Begin();
  const Layout& layout = impl_->medium.layout();
  return {impl_->chains.FreeCount(), layout.clusters, layout.sectors_per_cluster,
          block::kSectorBytes};
}

std::string FatVolume::Label() {
  impl_->Begin();
  const DirImage& root = impl_->dirs.Load(0);
  const std::optional<std::size_t> index = impl_->dirs.LabelSlot(root);
  return index ? UnpackLabel(NameOf(root.Slot(*index))) : "";
}

void FatVolume::SetLabel(std::string_view label, Stamp stamp) {
  Impl::Changing changing(*impl_);
  DirImage& root = impl_->dirs.Load(0);
  std::optional<std::size_t> index = impl_->dirs.LabelSlot(root);
  ShortName packed;
  if (label.empty()) {
    packed = *PackLabel("NO NAME");
    if (index) impl_->dirs.Remove(root, *index);
  } else {
    const std::optional<ShortName> given = PackLabel(label);
    if (!given) throw FatError(Errc::kInvalidName, std::string(label));
    packed = *given;
    if (!index) index = impl_->dirs.FreeSlot(root);
    Encode(root.Slot(*index), packed, attr::kVolume, stamp, 0, 0);
    impl_->dirs.StoreSlot(root, *index);
  }
  if (HasLabelField(impl_->medium.boot())) {
    Sector boot = impl_->medium.boot();
    SetBootLabel(boot, packed);
    impl_->medium.WriteBoot(boot);
  }
}

std::uint32_t FatVolume::Serial() {
  impl_->Begin();
  return BootSerial(impl_->medium.boot());
}

void FatVolume::Flush() {
  impl_->Begin();
  impl_->medium.Flush();
}

}  // namespace platform::fat
