// SPDX-License-Identifier: MIT
#include "platform/fat/directories.h"

#include <algorithm>
#include <set>

#include "platform/core/text.h"
#include "platform/fat/damage.h"

namespace platform::fat {

using block::kSectorBytes;

namespace {

// The name with its ASCII letters in upper case, as DOS compares names.
ShortName Folded(ShortName name) {
  for (std::uint8_t& byte : name)
    byte = static_cast<std::uint8_t>(UpperChar(static_cast<char>(byte)));
  return name;
}

// Long-name parts carry the volume bit as well, so this leaves them out along with the label.
bool Named(const std::uint8_t* entry) {
  return InUse(entry) && !(entry[slot::kAttributes] & attr::kVolume);
}

std::size_t EndOf(const DirImage& dir) {
  for (std::size_t i = 0; i < dir.Slots(); ++i)
    if (dir.Slot(i)[0] == slot::kEnd) return i;
  return dir.Slots();
}

}  // namespace

// Stops at the first name that makes the index linear, since the searches then no longer look at
// slots_.
NameIndex::NameIndex(const DirImage& dir) : end_(EndOf(dir)) {
  for (std::size_t i = 0; i < end_ && !linear_; ++i) Add(dir, i);
}

std::size_t NameIndex::Hash::operator()(const ShortName& name) const {
  std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
  for (std::uint8_t byte : name) hash = (hash ^ byte) * 0x100000001b3u;
  return static_cast<std::size_t>(hash);
}

// Looks at the slot itself, because slots_ may be out of date: a name freed or overwritten is not
// erased from it, and this check is what turns such a leftover away.
bool NameIndex::Holds(const DirImage& dir, std::size_t index, const ShortName& key) const {
  return index < end_ && Named(dir.Slot(index)) && Folded(NameOf(dir.Slot(index))) == key;
}

void NameIndex::Add(const DirImage& dir, std::size_t index) {
  if (!Named(dir.Slot(index))) return;
  const ShortName key = Folded(NameOf(dir.Slot(index)));
  // Bytes that no typed name packs to (a dot or a blank inside, say) are found by comparing
  // names as DOS shows them, which only the slot-by-slot search does.
  const std::optional<ShortName> packed = PackName(UnpackName(key));
  if (!packed || *packed != key) linear_ = true;
  const auto [at, added] = slots_.try_emplace(key, index);
  // Either the key is new or the same slot was written again under the same name.
  if (added || at->second == index) return;
  if (Holds(dir, at->second, key)) {
    linear_ = true;  // two entries of one name, but for case
  } else {
    // The slot known for this name no longer holds it, so the entry just written takes its place.
    at->second = index;
  }
}

// Takes in the whole sector around the slot, as a caller may have changed several slots before one
// write. With 16 slots to a sector, index 20 covers slots 16 to 31.
void NameIndex::Stored(const DirImage& dir, std::size_t index) {
  const std::size_t first = index / slot::kPerSector * slot::kPerSector;
  const std::size_t last = std::min(first + slot::kPerSector, dir.Slots());
  // Comes before the linear return because FreeSlot uses free_from_ in either mode. Lowering it to
  // i also ends the loop, so the first free slot of the sector is the one kept.
  for (std::size_t i = first; i < std::min(last, free_from_); ++i) {
    const std::uint8_t mark = dir.Slot(i)[0];
    if (mark == slot::kEnd || mark == slot::kFree) free_from_ = i;
  }
  if (linear_) return;
  for (std::size_t i = first; i < std::min(last, end_); ++i) {
    if (dir.Slot(i)[0] == slot::kEnd) {  // an end mark moved up: the names after it go
      *this = NameIndex(dir);
      return;
    }
  }
  // An entry written at the end mark moves it on to the next one: the entries between come
  // into sight.
  const std::size_t old_end = end_;
  while (end_ < dir.Slots() && dir.Slot(end_)[0] != slot::kEnd) ++end_;
  for (std::size_t i = first; i < std::min(last, old_end) && !linear_; ++i) Add(dir, i);
  for (std::size_t i = old_end; i < end_ && !linear_; ++i) Add(dir, i);
}

std::optional<std::size_t> NameIndex::Find(const DirImage& dir, const ShortName& name) const {
  if (linear_) {
    for (std::size_t i = 0; i < dir.Slots(); ++i) {
      const std::uint8_t* entry = dir.Slot(i);
      if (entry[0] == slot::kEnd) break;
      if (Named(entry) && NameOf(entry) == name) return i;
    }
    return std::nullopt;
  }
  const ShortName key = Folded(name);
  const auto at = slots_.find(key);
  if (at == slots_.end() || !Holds(dir, at->second, key)) return std::nullopt;
  // Outside linear mode no two live entries share a key, so one that differs in case means that
  // the exact name is not there.
  if (NameOf(dir.Slot(at->second)) != name) return std::nullopt;
  return at->second;
}

std::optional<std::size_t> NameIndex::FindAnyCase(const DirImage& dir,
                                                  std::string_view name) const {
  const std::string upper = UpperCase(name);
  if (linear_) {
    for (std::size_t i = 0; i < dir.Slots(); ++i) {
      const std::uint8_t* entry = dir.Slot(i);
      if (entry[0] == slot::kEnd) break;
      if (Named(entry) && UpperCase(UnpackName(NameOf(entry))) == upper) return i;
    }
    return std::nullopt;
  }
  // Every name held packs back to its bytes: a name that packs to none is no entry's.
  const std::optional<ShortName> key = PackName(upper);
  // PackName may take a text that no entry is shown as; unpacking the key again shows whether it
  // stands for the very name asked for.
  if (!key || UnpackName(*key) != upper) return std::nullopt;
  const auto at = slots_.find(*key);
  if (at == slots_.end() || !Holds(dir, at->second, *key)) return std::nullopt;
  return at->second;
}

// The parts are views into the path's own characters, not copies: they last as long as it does,
// and ParentOf and Locate work out the folder's length from where the last one starts. A path of
// only separators gives no parts.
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

DirImage& Directories::Load(std::uint16_t cluster) {
  // A second call gives the same image, with any changes not yet stored. The map keeps its
  // elements in place, so a reference stays good while other folders are loaded.
  if (const auto held = held_.find(cluster); held != held_.end()) return held->second.dir;
  const Layout& layout = medium_.layout();
  DirImage dir;
  dir.cluster = cluster;
  if (cluster == 0) {
    for (std::uint32_t s = 0; s < layout.RootSectors(); ++s)
      dir.sectors.push_back(layout.RootStart() + s);
  } else {
    // A folder entry that leads outside the medium holds no folder to read or write.
    if (!clusters_.table().IsLink(cluster))
      throw FatError(Errc::kDataError, "a folder outside the data area");
    for (std::uint16_t c : clusters_.Chain(cluster))
      for (std::uint32_t s = 0; s < layout.sectors_per_cluster; ++s)
        dir.sectors.push_back(clusters_.SectorOf(c) + s);
  }
  dir.bytes.resize(dir.sectors.size() * kSectorBytes);
  // Sectors that follow each other on the medium are read by one call, even across clusters.
  for (std::size_t i = 0; i < dir.sectors.size();) {
    std::size_t n = 1;
    while (i + n < dir.sectors.size() && dir.sectors[i + n] == dir.sectors[i] + n) ++n;
    medium_.ReadHeld(dir.sectors[i], {dir.bytes.data() + i * kSectorBytes, n * kSectorBytes});
    i += n;
  }
  // Lets Store find the image from a sector number alone. Entered only after the reads, so a
  // failed read leaves no sector pointing to a folder that is not held.
  for (std::size_t i = 0; i < dir.sectors.size(); ++i) held_sectors_[dir.sectors[i]] = {cluster, i};
  // Built before the move below, which takes the bytes out of dir.
  NameIndex names(dir);
  return held_.emplace(cluster, Held{std::move(dir), std::move(names)}).first->second.dir;
}

// The images and the sector map go together, as Store follows a sector in the map to its image
// with at().
void Directories::Forget() {
  held_.clear();
  held_sectors_.clear();
  medium_.UnholdAll();
}

void Directories::Forget(std::uint16_t cluster) {
  const auto held = held_.find(cluster);
  if (held == held_.end()) return;
  // The sector list belongs to the held image, so it has to be used up before the image is erased.
  // A sector left in the map would send a later Store to a folder that is gone.
  for (std::uint32_t sector : held->second.dir.sectors) {
    held_sectors_.erase(sector);
    medium_.Unhold(sector);
  }
  held_.erase(held);
}

// The image must be one that Load gave, as its index is looked up by cluster. The whole sector
// goes out, with any other slot changed in it.
void Directories::StoreSlot(const DirImage& dir, std::size_t index) {
  medium_.Write(dir.sectors[index / slot::kPerSector], dir.SectorOf(index));
  held_.at(dir.cluster).names.Stored(dir, index);
}

std::optional<std::size_t> Directories::Find(const DirImage& dir, const ShortName& name) const {
  return held_.at(dir.cluster).names.Find(dir, name);
}

std::optional<std::size_t> Directories::FindAnyCase(const DirImage& dir,
                                                    std::string_view name) const {
  return held_.at(dir.cluster).names.FindAnyCase(dir, name);
}

std::optional<std::size_t> Directories::LabelSlot(const DirImage& root) const {
  for (std::size_t i = 0; i < root.Slots(); ++i) {
    const std::uint8_t* entry = root.Slot(i);
    if (entry[0] == slot::kEnd) break;
    if (InUse(entry) && (entry[slot::kAttributes] & attr::kVolume)) return i;
  }
  return std::nullopt;
}

// Starts at the root and looks up one name at a time, so an empty path gives 0. A name that is
// missing, or that is a file, fails with the whole path in the error.
std::uint16_t Directories::FolderCluster(std::string_view path) {
  std::uint16_t cluster = 0;
  for (std::string_view part : SplitPath(path)) {
    const std::optional<ShortName> name = PackName(part);
    if (!name) throw FatError(Errc::kPathNotFound, std::string(path));
    const DirImage& dir = Load(cluster);
    const std::optional<std::size_t> index = Find(dir, *name);
    if (!index || !(dir.Slot(*index)[slot::kAttributes] & attr::kDirectory))
      throw FatError(Errc::kPathNotFound, std::string(path));
    // The ".." of a folder in the root has cluster 0, which is why a dot name may lead there and
    // no other name may.
    cluster = Get16(dir.Slot(*index) + slot::kFirstCluster);
    // A folder of cluster 0 would be taken for the root, and written over as it.
    if ((cluster == 0 && !IsDotName(*name)) || (damage_ && damage_->Holds(dir.Ref(*index))))
      throw FatError(Errc::kDataError, std::string(path));
  }
  return cluster;
}

Directories::Parent Directories::ParentOf(std::string_view path, bool new_name) {
  std::vector<std::string_view> parts = SplitPath(path);
  if (parts.empty()) throw FatError(Errc::kAccessDenied, std::string(path));
  const std::string_view last = parts.back();
  // The last part is a view into path, so the difference of the pointers is its position: in
  // "\A\B.TXT" it starts at 3, which leaves "\A\" as the folder.
  const std::string_view folder = path.substr(0, last.data() - path.data());
  Parent parent{Load(FolderCluster(folder)), {}};
  const std::optional<ShortName> name = PackName(last);
  if (!name || (new_name && IsDotName(*name)))
    throw FatError(new_name ? Errc::kInvalidName : Errc::kNotFound, std::string(path));
  parent.name = *name;
  return parent;
}

// Gives no entry for the root or a missing last name, but a missing folder on the way throws from
// FolderCluster.
std::optional<Directories::Located> Directories::Locate(std::string_view path) {
  std::vector<std::string_view> parts = SplitPath(path);
  if (parts.empty()) return std::nullopt;
  const std::string_view last = parts.back();
  DirImage& dir = Load(FolderCluster(path.substr(0, last.data() - path.data())));
  const std::optional<ShortName> name = PackName(last);
  if (!name) return std::nullopt;
  const std::optional<std::size_t> index = Find(dir, *name);
  if (!index) return std::nullopt;
  return Located{dir, *index};
}

// Searches from the first slot that may be free and remembers where it stopped. The slot is not
// marked as taken: until the caller fills and stores it, a second call returns it again.
std::size_t Directories::FreeSlot(DirImage& dir) {
  NameIndex& names = held_.at(dir.cluster).names;
  for (std::size_t i = names.FreeFrom(); i < dir.Slots(); ++i) {
    const std::uint8_t first = dir.Slot(i)[0];
    if (first == slot::kEnd || first == slot::kFree) {
      names.FreeFrom(i);
      return i;
    }
  }
  names.FreeFrom(dir.Slots());
  // The root has a fixed run of sectors and no chain to extend.
  if (dir.cluster == 0) throw FatError(Errc::kRootFull, "");
  std::vector<std::uint16_t> chain = clusters_.Chain(dir.cluster);
  clusters_.Extend(chain, 1);
  const std::uint16_t cluster = chain.back();
  // Zeroed on the medium while the link to it is still only in memory, so that the folder, once
  // the link is committed, does not lead to old contents read as entries.
  clusters_.Zero(chain, static_cast<std::uint64_t>(chain.size() - 1) * clusters_.Bytes(),
                 clusters_.Bytes());
  // Taken before the bytes grow: the old slot count is the number of the first new slot, and times
  // slot::kBytes it is where the new cluster begins in the image.
  const std::size_t index = dir.Slots();
  for (std::uint32_t s = 0; s < medium_.layout().sectors_per_cluster; ++s) {
    // The sector's place is the list's size before the push below.
    held_sectors_[clusters_.SectorOf(cluster) + s] = {dir.cluster, dir.sectors.size()};
    dir.sectors.push_back(clusters_.SectorOf(cluster) + s);
  }
  dir.bytes.resize(dir.sectors.size() * kSectorBytes, 0);
  medium_.Hold(clusters_.SectorOf(cluster),
               std::span(dir.bytes).subspan(index * slot::kBytes, clusters_.Bytes()));
  return index;
}

void Directories::Remove(DirImage& dir, std::size_t index, bool keep_entry) {
  std::set<std::size_t> sectors;
  // Computed before the entry's first byte is overwritten, as that byte is part of the name the
  // checksum covers.
  const std::uint8_t checksum = LongNameChecksum(NameOf(dir.Slot(index)));
  // Long-name parts stand before their 8.3 entry, so this goes up from it and stops at the first
  // slot that is no part or has another checksum, which belongs to some other name. An index of 0
  // skips the loop.
  for (std::size_t i = index; i-- > 0;) {
    std::uint8_t* part = dir.Slot(i);
    if (!IsLongNamePart(part) || part[slot::kLongChecksum] != checksum) break;
    // Read before the mark below replaces the byte that holds the flag. This part is the topmost
    // of the name, so nothing above it may be freed.
    const bool last_part = part[0] & slot::kLastLongPart;
    part[0] = slot::kFree;
    sectors.insert(i / slot::kPerSector);
    if (last_part) break;
  }
  if (!keep_entry) dir.Slot(index)[0] = slot::kFree;
  sectors.insert(index / slot::kPerSector);
  // One write for each sector, in rising order. An entry at slot 17 with parts at 16 and 15
  // touches sectors 0 and 1, so the part in 15 goes before the other two.
  for (std::size_t s : sectors) StoreSlot(dir, s * slot::kPerSector);
}

// Climbs by slot 1 of each folder, its "..", until it meets `folder` or the root. A folder counts
// as below itself; a `folder` of 0 gives false, as the climb ends there. More steps than the
// volume has clusters can only be a loop.
bool Directories::Below(std::uint16_t cluster, std::uint16_t folder) {
  std::uint16_t up = cluster;
  for (std::uint32_t depth = 0; up != 0 && depth <= medium_.layout().clusters; ++depth) {
    if (up == folder) return true;
    up = Get16(Load(up).Slot(1) + slot::kFirstCluster);
  }
  if (up != 0) throw FatError(Errc::kDataError, "folders lead up in a loop");
  return false;
}

Entry Directories::Move(DirImage& from, std::size_t index, Parent& target) {
  const std::size_t to = FreeSlot(target.dir);
  // FreeSlot may have grown the target folder, and the new slot must be within its chain on the
  // medium before an entry is written there.
  clusters_.Commit();
  // The slots are looked up by index only now, since growing the folder can move its bytes, and
  // both images may be the same one. The whole entry is copied, then the new name laid over its
  // start; long-name parts do not come along.
  std::copy(from.Slot(index), from.Slot(index) + slot::kBytes, target.dir.Slot(to));
  std::copy(target.name.begin(), target.name.end(), target.dir.Slot(to));
  StoreSlot(target.dir, to);
  // A stop before this leaves two entries for one chain, where the other order could leave none.
  Remove(from, index);
  const std::uint8_t* moved = target.dir.Slot(to);
  if (moved[slot::kAttributes] & attr::kDirectory) {
    DirImage& inside = Load(Get16(moved + slot::kFirstCluster));
    // For a move into the root this is 0, the value FolderCluster accepts from a dot name.
    Put16(inside.Slot(1) + slot::kFirstCluster, target.dir.cluster);
    StoreSlot(inside, 1);
  }
  return Decode(moved, target.dir.Ref(to));
}

// Checks the place before reading it, since a reference may be older than the volume's present
// state. What comes back is a copy of the sector, so changes to it count only once Store has
// written them.
Directories::AtRef Directories::Read(EntryRef ref, bool file_only) {
  const Layout& layout = medium_.layout();
  if (ref.sector < layout.RootStart() || ref.sector >= layout.total_sectors ||
      ref.slot >= slot::kPerSector)
    throw FatError(Errc::kStale, "");
  AtRef at{{}, ref};
  medium_.Read(ref.sector, at.sector);
  const std::uint8_t attributes = at.entry()[slot::kAttributes];
  if (!InUse(at.entry()) || (attributes & attr::kVolume) ||
      (file_only && (attributes & attr::kDirectory)))
    throw FatError(Errc::kStale, "");
  return at;
}

void Directories::Store(const AtRef& at) {
  medium_.Write(at.ref.sector, at.sector);
  const auto held = held_sectors_.find(at.ref.sector);
  // No held folder has this sector, so there is no image to bring up to date.
  if (held == held_sectors_.end()) return;
  DirImage& dir = held_.at(held->second.first).dir;
  std::copy(at.sector.begin(), at.sector.end(),
            dir.bytes.begin() + static_cast<std::ptrdiff_t>(held->second.second * kSectorBytes));
  // Given the sector's first slot, Stored looks through the rest of the sector too, wherever the
  // change was.
  held_.at(dir.cluster).names.Stored(dir, held->second.second * slot::kPerSector);
}

void Directories::Resize(AtRef& at, const std::vector<std::uint16_t>& chain, std::uint32_t size) {
  std::uint8_t* entry = at.entry();
  Put32(entry + slot::kSize, size);
  // An empty file has first cluster 0, which Chain reads as no clusters. The size and the start
  // lie in one sector, so a single write changes both.
  Put16(entry + slot::kFirstCluster, chain.empty() ? 0 : chain.front());
  entry[slot::kAttributes] |= attr::kArchive;
  Store(at);
}

}  // namespace platform::fat
