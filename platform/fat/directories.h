// SPDX-License-Identifier: MIT
// The volume's directories, each read whole into an image of its slots: found along a path,
// searched for a name, given a free slot (a sub-directory grows by a cluster), written back a
// sector at a time; entries freed with their long-name parts, moved into another folder, and
// reached by their place (an EntryRef).
//
// An image once read is held, with an index of its names, until the medium is read afresh
// (Forget): every write of a directory goes through here and into the held image too, so that
// a name is found in a folder of any size without reading or searching the folder again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fat/boot_sector.h"
#include "platform/fat/clusters.h"
#include "platform/fat/directory.h"
#include "platform/fat/medium.h"
#include "platform/fat/short_name.h"

namespace platform::fat {

class Damage;

// The names of one directory image, by their 8.3 bytes with ASCII letters in upper case: each
// in-use entry before the end mark is found in one look. A directory where two names differ
// only in case, or whose bytes no 8.3 name packs to, is searched slot by slot, as the index
// could not tell its first match. The index is told of each slot written (Stored); a slot it
// names that no longer holds the name is found out when looked at.
class NameIndex {
 public:
  explicit NameIndex(const DirImage& dir);
  // The slot of exactly that name.
  std::optional<std::size_t> Find(const DirImage& dir, const ShortName& name) const;
  // The first slot whose name, as DOS shows it and upper-cased, is `name` upper-cased.
  std::optional<std::size_t> FindAnyCase(const DirImage& dir, std::string_view name) const;
  // Slot `index` was written (or, at the end mark, the image grew).
  void Stored(const DirImage& dir, std::size_t index);
  // Every slot before this one holds an entry or a part of a long name: where a search for a
  // free slot starts. Moved on by the search (FreeFrom), back by a slot freed (Stored).
  std::size_t FreeFrom() const { return free_from_; }
  void FreeFrom(std::size_t index) { free_from_ = index; }

 private:
  struct Hash {
    std::size_t operator()(const ShortName& name) const;
  };
  // Whether slot `index` is in use before the end mark with a name of that key.
  bool Holds(const DirImage& dir, std::size_t index, const ShortName& key) const;
  void Add(const DirImage& dir, std::size_t index);

  std::unordered_map<ShortName, std::size_t, Hash> slots_;
  std::size_t end_ = 0;  // the first end mark's slot; the image's size without one
  bool linear_ = false;
  std::size_t free_from_ = 0;
};

// The names of a path between its '\'s, empty ones left out.
std::vector<std::string_view> SplitPath(std::string_view path);
bool IsDotName(const ShortName& name);

class Directories {
 public:
  Directories(Medium& medium, Clusters& clusters) : medium_(medium), clusters_(clusters) {}

  // The damage a mount found: a path through a damaged folder fails with kDataError.
  void SetDamage(const Damage* damage) { damage_ = damage; }

  // The directory whose first cluster is `cluster`; 0: the root. kDataError for a cluster
  // outside the data area. The image is held until Forget: changes to it are the medium's
  // once StoreSlot writes them.
  DirImage& Load(std::uint16_t cluster);
  // Drops every image held: the medium was read afresh, or an operation failed half done.
  void Forget();
  // Writes the sector of the directory that holds slot `index`.
  void StoreSlot(const DirImage& dir, std::size_t index);
  // The slot of the file or folder of that name.
  std::optional<std::size_t> Find(const DirImage& dir, const ShortName& name) const;
  // The first slot whose name, upper-cased as DOS shows it, is `name` upper-cased.
  std::optional<std::size_t> FindAnyCase(const DirImage& dir, std::string_view name) const;
  // The slot of the root's volume-label entry.
  std::optional<std::size_t> LabelSlot(const DirImage& root) const;
  // The first cluster of the folder `path` names (0 for the root); kPathNotFound.
  std::uint16_t FolderCluster(std::string_view path);

  // The folder a path's last name is in, and that name; kPathNotFound for a missing folder.
  struct Parent {
    DirImage& dir;
    ShortName name;
  };
  Parent ParentOf(std::string_view path, bool new_name);

  // The entry a path names, in its folder.
  struct Located {
    DirImage& dir;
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
  // Drops the image of folder `cluster`, removed: its clusters may go to other files.
  void Forget(std::uint16_t cluster);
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
  void Store(const AtRef& at);
  // The entry's new size and chain, written after the data and the FAT.
  void Resize(AtRef& at, const std::vector<std::uint16_t>& chain, std::uint32_t size);

 private:
  Medium& medium_;
  Clusters& clusters_;
  const Damage* damage_ = nullptr;
  struct Held {
    DirImage dir;
    NameIndex names;
  };
  const NameIndex& NamesOf(const DirImage& dir) const { return held_.at(dir.cluster).names; }
  std::map<std::uint16_t, Held> held_;  // by first cluster; references stay while held
  // Each held directory sector: its folder's cluster and its place in the image.
  std::unordered_map<std::uint32_t, std::pair<std::uint16_t, std::size_t>> held_sectors_;
};

}  // namespace platform::fat
