// SPDX-License-Identifier: MIT
// The volume's directories, each read whole into an image of its slots: found along a path,
// searched for a name, given a free slot (a sub-directory grows by a cluster), written back a
// sector at a time; entries freed with their long-name parts, moved into another folder, and
// reached by their place (an EntryRef).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/fat/boot_sector.h"
#include "platform/fat/clusters.h"
#include "platform/fat/directory.h"
#include "platform/fat/medium.h"
#include "platform/fat/short_name.h"

namespace platform::fat {

class Damage;

// The names of a path between its '\'s, empty ones left out.
std::vector<std::string_view> SplitPath(std::string_view path);
bool IsDotName(const ShortName& name);

class Directories {
 public:
  Directories(Medium& medium, Clusters& clusters) : medium_(medium), clusters_(clusters) {}

  // The damage a mount found: a path through a damaged folder fails with kDataError.
  void SetDamage(const Damage* damage) { damage_ = damage; }

  // The directory whose first cluster is `cluster`; 0: the root. kDataError for a cluster
  // outside the data area.
  DirImage Load(std::uint16_t cluster);
  // Writes the sector of the directory that holds slot `index`.
  void StoreSlot(const DirImage& dir, std::size_t index);
  // The slot of the file or folder of that name.
  std::optional<std::size_t> Find(const DirImage& dir, const ShortName& name) const;
  // The slot of the root's volume-label entry.
  std::optional<std::size_t> LabelSlot(const DirImage& root) const;
  // The first cluster of the folder `path` names (0 for the root); kPathNotFound.
  std::uint16_t FolderCluster(std::string_view path);

  // The folder a path's last name is in, and that name; kPathNotFound for a missing folder.
  struct Parent {
    DirImage dir;
    ShortName name;
  };
  Parent ParentOf(std::string_view path, bool new_name);

  // The entry a path names, in its folder.
  struct Located {
    DirImage dir;
    std::size_t index;
    std::uint8_t* entry() { return dir.Slot(index); }
    std::uint8_t attributes() { return entry()[slot::kAttributes]; }
    std::uint16_t first_cluster() { return Get16(entry() + slot::kFirstCluster); }
  };
  std::optional<Located> Locate(std::string_view path);

  // A free slot, for which a sub-directory grows by a zeroed cluster (its FAT link is
  // committed by the caller before the slot is written); kRootFull.
  std::size_t FreeSlot(DirImage& dir);
  // Frees the 8.3 entry at `index` (unless `keep_entry`) and the long-name entries that lead
  // up to it, and writes their sectors.
  void Remove(DirImage& dir, std::size_t index, bool keep_entry = false);
  // Whether folder `cluster` is `folder` or lies below it.
  bool Below(std::uint16_t cluster, std::uint16_t folder);
  // Moves the entry into another folder under the target's name: the new entry first, then
  // the old one freed, then a moved folder's ".." led to its new parent.
  Entry Move(DirImage& from, std::size_t index, Parent& target);

  // An entry reached by its place, with the sector it is in.
  struct AtRef {
    Sector sector;
    std::uint8_t* entry() { return sector.data() + ref.slot * slot::kBytes; }
    EntryRef ref;
  };
  // kStale unless the place holds a file (or, without `file_only`, a folder).
  AtRef Read(EntryRef ref, bool file_only);
  void Store(const AtRef& at) { medium_.Write(at.ref.sector, at.sector); }
  // The entry's new size and chain, written after the data and the FAT.
  void Resize(AtRef& at, const std::vector<std::uint16_t>& chain, std::uint32_t size);

 private:
  Medium& medium_;
  Clusters& clusters_;
  const Damage* damage_ = nullptr;
};

}  // namespace platform::fat
