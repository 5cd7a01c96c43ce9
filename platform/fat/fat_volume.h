// SPDX-License-Identifier: MIT
// A FAT12 file system on a block device: the fixed root directory, sub-directories with `.` and
// `..`, 8.3 names, DOS times to two seconds, attributes, the volume label and the serial from
// the boot sector. Entries of long names written by other systems are read past and removed
// with their 8.3 entry.
//
// Paths are relative to the root, with '\' between names: "" is the root, "DATA\FILE.TXT".
// Names are 8.3 as DOS shows them (upper case is the caller's business; the volume takes the
// bytes as given, 0xE5 first bytes included). Every operation that writes has put the medium in
// a consistent state (data, then both FAT copies, then the directory entry) when it returns.
// Each operation first looks at the device, and (but on a slow drive) at the boot sector and FAT
// on the medium: a changed medium drops the boot sector and FAT kept in memory, and the
// directories read, which are kept between calls (a name is found in a folder of thousands of
// entries in one look).
// Failures throw FatError. One caller at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/block/block_device.h"
#include "platform/core/dos_stamp.h"
#include "platform/fat/diskette_kind.h"
#include "platform/fat/fat_error.h"
#include "platform/fat/layout.h"

namespace platform::fat {

// The attribute bits and the packed date and time words, as DOS has them too
// (platform/core/dos_stamp.h).
namespace attr = platform::attr;
using Stamp = platform::FileStamp;

// Where a directory entry lives: its sector and its slot (0-15) there. It names the object in
// place of a host inode: it stays while the object keeps its name (writes, truncation, stamps,
// a rename within its folder), and goes when the object is deleted or moved to another folder.
struct EntryRef {
  std::uint32_t sector = 0;
  std::uint16_t slot = 0;
  friend bool operator==(const EntryRef&, const EntryRef&) = default;
  friend auto operator<=>(const EntryRef&, const EntryRef&) = default;
};

struct Entry {
  std::string name;  // "FILE.TXT", "README", "." or ".."
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;
  Stamp stamp;
  std::uint16_t first_cluster = 0;  // 0 for an empty file (and for ".." leading to the root)
  EntryRef ref;
};

struct FreeSpace {
  std::uint32_t free_clusters = 0;
  std::uint32_t total_clusters = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t bytes_per_sector = block::kSectorBytes;
  std::uint64_t FreeBytes() const {
    return static_cast<std::uint64_t>(free_clusters) * sectors_per_cluster * bytes_per_sector;
  }
};

// Asked at each device fault with the fault and whether it came from a write: true retries the
// access, false fails the operation with the fault's Errc. It may throw to abandon it.
using FaultHandler = std::function<bool(block::Fault fault, bool writing)>;

class FatVolume {
 public:
  explicit FatVolume(block::BlockDevice& device);
  ~FatVolume();
  FatVolume(const FatVolume&) = delete;
  FatVolume& operator=(const FatVolume&) = delete;

  // Returns the handler it replaces. The default fails at once.
  FaultHandler SetFaultHandler(FaultHandler handler);

  // Reads the medium (kNotReady, kBadBootSector, kBadFat when it cannot). Every other call does
  // this itself when the medium has changed; the generation says which medium it is.
  void Mount();
  std::uint64_t MediumGeneration() const;
  // Which medium this is, as DOS tells diskettes apart, by what they hold: a new number each
  // time a mount finds another boot sector or FAT than the one held, the same one for a
  // diskette taken out and put back unchanged.
  std::uint64_t ContentEpoch() const;
  const Layout& layout();
  // What the mount found wrong with the chains and folders, "" when they are sound. Reads of
  // the damaged entries fail with kDataError, every write but a format with kDamaged.
  std::string Damaged();
  // The kind the medium's figures are, or nothing for another FAT12 layout.
  const DisketteKind* Kind();

  std::optional<Entry> Stat(std::string_view path);
  // The entry of `folder` whose name, upper-cased, is `name` upper-cased (ASCII letters, as DOS
  // matches names): the first in directory order, "." and ".." too; kPathNotFound for a missing
  // folder.
  std::optional<Entry> FindAnyCase(std::string_view folder, std::string_view name);
  // A folder's entries in directory order, with "." and ".." (not in the root), without the
  // volume label and long-name entries.
  std::vector<Entry> List(std::string_view folder);
  // The same a part at a time: the entries from slot `from` of the directory on, at most
  // `most`, and the slot to go on from. A slot keeps its place while entries come and go.
  struct ListedSlots {
    std::vector<Entry> entries;
    std::size_t next = 0;
    bool more = false;  // whether entries may follow
  };
  ListedSlots ListFrom(std::string_view folder, std::size_t from, std::size_t most);
  void MakeFolder(std::string_view path, Stamp stamp);
  void RemoveFolder(std::string_view path);  // kNotEmpty unless it holds only . and ..

  // Makes a file of size 0. An existing file is emptied and takes the new attributes and stamp
  // (kAccessDenied when read-only or a folder), or kExists with `exclusive`.
  Entry Create(std::string_view path, std::uint8_t attributes, Stamp stamp, bool exclusive);
  void Delete(std::string_view path);  // kAccessDenied for a read-only file or a folder
  // Moves a file or a folder to another name, in its folder or another; an existing file
  // of the new name is replaced with `replace` (kExists otherwise; never a folder or a
  // read-only file). Returns the entry under its new name.
  Entry Rename(std::string_view from, std::string_view to, bool replace);

  // The file's entry as it stands now (kStale when it no longer holds a file).
  Entry At(EntryRef file);
  std::size_t Read(EntryRef file, std::uint64_t offset, std::span<std::uint8_t> out);
  // Writes what fits (a gap before `offset` is filled with zeros) and returns how much did:
  // less than all of it when the disk is full. Sets the archive attribute.
  // A `fresh` file is one its writer made or emptied and is still writing, worth nothing until
  // whole: when it grows past its last cluster, its entry is emptied while the new clusters are
  // linked to its chain and then leads to the longer chain with the new size, so that a stop
  // in between leaves an empty file and lost clusters. Any other file keeps its entry while its
  // chain grows: a stop in between leaves it its old size and bytes, with a chain longer than
  // that size.
  std::size_t Write(EntryRef file, std::uint64_t offset, std::span<const std::uint8_t> data,
                    bool fresh = false);
  void SetStamp(EntryRef entry, Stamp stamp);
  // The file's or folder's attributes; the folder and volume bits stay as they are.
  void SetAttributes(EntryRef entry, std::uint8_t attributes);

  FreeSpace Free();
  // The root's volume-label entry (as DOS shows it), "" for none.
  std::string Label();
  // Writes the label entry and the boot sector's label field; "" removes the label.
  void SetLabel(std::string_view label, Stamp stamp);
  // From the boot sector's extended fields; 0 on a medium without them.
  std::uint32_t Serial();
  void Flush();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::fat
