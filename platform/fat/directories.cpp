// SPDX-License-Identifier: MIT
#include "platform/fat/directories.h"

#include <algorithm>
#include <set>

#include "platform/fat/damage.h"

namespace platform::fat {

using block::kSectorBytes;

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

DirImage Directories::Load(std::uint16_t cluster) {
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
  for (std::size_t i = 0; i < dir.sectors.size();) {
    std::size_t n = 1;
    while (i + n < dir.sectors.size() && dir.sectors[i + n] == dir.sectors[i] + n) ++n;
    medium_.Read(dir.sectors[i], {dir.bytes.data() + i * kSectorBytes, n * kSectorBytes});
    i += n;
  }
  return dir;
}

void Directories::StoreSlot(const DirImage& dir, std::size_t index) {
  medium_.Write(dir.sectors[index / slot::kPerSector], dir.SectorOf(index));
}

std::optional<std::size_t> Directories::Find(const DirImage& dir, const ShortName& name) const {
  for (std::size_t i = 0; i < dir.Slots(); ++i) {
    const std::uint8_t* entry = dir.Slot(i);
    if (entry[0] == slot::kEnd) break;
    if (InUse(entry) && !(entry[slot::kAttributes] & attr::kVolume) && NameOf(entry) == name)
      return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> Directories::LabelSlot(const DirImage& root) const {
  for (std::size_t i = 0; i < root.Slots(); ++i) {
    const std::uint8_t* entry = root.Slot(i);
    if (entry[0] == slot::kEnd) break;
    if (InUse(entry) && (entry[slot::kAttributes] & attr::kVolume)) return i;
  }
  return std::nullopt;
}

std::uint16_t Directories::FolderCluster(std::string_view path) {
  std::uint16_t cluster = 0;
  for (std::string_view part : SplitPath(path)) {
    const std::optional<ShortName> name = PackName(part);
    if (!name) throw FatError(Errc::kPathNotFound, std::string(path));
    const DirImage dir = Load(cluster);
    const std::optional<std::size_t> index = Find(dir, *name);
    if (!index || !(dir.Slot(*index)[slot::kAttributes] & attr::kDirectory))
      throw FatError(Errc::kPathNotFound, std::string(path));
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
  const std::string_view folder = path.substr(0, last.data() - path.data());
  Parent parent{Load(FolderCluster(folder)), {}};
  const std::optional<ShortName> name = PackName(last);
  if (!name || (new_name && IsDotName(*name)))
    throw FatError(new_name ? Errc::kInvalidName : Errc::kNotFound, std::string(path));
  parent.name = *name;
  return parent;
}

std::optional<Directories::Located> Directories::Locate(std::string_view path) {
  std::vector<std::string_view> parts = SplitPath(path);
  if (parts.empty()) return std::nullopt;
  const std::string_view last = parts.back();
  DirImage dir = Load(FolderCluster(path.substr(0, last.data() - path.data())));
  const std::optional<ShortName> name = PackName(last);
  if (!name) return std::nullopt;
  const std::optional<std::size_t> index = Find(dir, *name);
  if (!index) return std::nullopt;
  return Located{std::move(dir), *index};
}

std::size_t Directories::FreeSlot(DirImage& dir) {
  for (std::size_t i = 0; i < dir.Slots(); ++i) {
    const std::uint8_t first = dir.Slot(i)[0];
    if (first == slot::kEnd || first == slot::kFree) return i;
  }
  if (dir.cluster == 0) throw FatError(Errc::kRootFull, "");
  std::vector<std::uint16_t> chain = clusters_.Chain(dir.cluster);
  clusters_.Extend(chain, 1);
  const std::uint16_t cluster = chain.back();
  clusters_.Zero(chain, static_cast<std::uint64_t>(chain.size() - 1) * clusters_.Bytes(),
                 clusters_.Bytes());
  const std::size_t index = dir.Slots();
  for (std::uint32_t s = 0; s < medium_.layout().sectors_per_cluster; ++s)
    dir.sectors.push_back(clusters_.SectorOf(cluster) + s);
  dir.bytes.resize(dir.sectors.size() * kSectorBytes, 0);
  return index;
}

void Directories::Remove(DirImage& dir, std::size_t index, bool keep_entry) {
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
  clusters_.Commit();
  std::copy(from.Slot(index), from.Slot(index) + slot::kBytes, target.dir.Slot(to));
  std::copy(target.name.begin(), target.name.end(), target.dir.Slot(to));
  StoreSlot(target.dir, to);
  Remove(from, index);
  const std::uint8_t* moved = target.dir.Slot(to);
  if (moved[slot::kAttributes] & attr::kDirectory) {
    DirImage inside = Load(Get16(moved + slot::kFirstCluster));
    Put16(inside.Slot(1) + slot::kFirstCluster, target.dir.cluster);
    StoreSlot(inside, 1);
  }
  return Decode(moved, target.dir.Ref(to));
}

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

void Directories::Resize(AtRef& at, const std::vector<std::uint16_t>& chain, std::uint32_t size) {
  std::uint8_t* entry = at.entry();
  Put32(entry + slot::kSize, size);
  Put16(entry + slot::kFirstCluster, chain.empty() ? 0 : chain.front());
  entry[slot::kAttributes] |= attr::kArchive;
  Store(at);
}

}  // namespace platform::fat
