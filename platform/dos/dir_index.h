// SPDX-License-Identifier: MIT
// The DOS names of one host directory's entries, as its listing (host_listing.h) gives them:
// every entry with its long name and its 8.3 name (an alias NAME~N.EXT for a long name), looked
// up by either name case-insensitively in constant time, and kept up to date in place as
// entries come and go: a name once given keeps its alias, and with the drive's kept aliases
// (kept_aliases.h) keeps it in the indexes of later runs too. It reads nothing of the host
// itself but through the look it is given.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/id_table.h"
#include "platform/core/name_blocks.h"
#include "platform/dos/host_listing.h"
#include "platform/dos/kept_aliases.h"
#include "platform/dos/names.h"

namespace platform::dos {

struct IndexEntry {
  std::string host;        // the host name (UTF-8)
  std::string long_name;   // the same in CP437 ('_' for characters CP437 lacks)
  std::string short_name;  // the 8.3 name DOS shows, upper-case
  bool directory = false;
};

class DirIndex {
 public:
  // What the entry of that host name is now: a folder (true) or a file (false), nothing when
  // it is to be left out (KindInside).
  using Look = std::function<std::optional<bool>(std::string_view host)>;

  // Of the folder's listing, its names unique; `look` tells the kind of an entry added later
  // (none: a file). With `kept`, an entry takes the alias it was given before where that is
  // free, and the aliases given are kept there (written when the caller flushes it).
  explicit DirIndex(std::vector<ListedName> listed, Look look = {},
                    std::optional<KeptAliases::Folder> kept = std::nullopt);
  DirIndex(const DirIndex&) = delete;
  DirIndex& operator=(const DirIndex&) = delete;

  // In host-name order, the order of DOS listings.
  std::vector<IndexEntry> Entries();
  // The same from the first host name after `after` ("" for the first) on, at most `most`.
  std::vector<IndexEntry> EntriesAfter(std::string_view after, std::size_t most);
  // By long or short name, any case; by exact host name.
  std::optional<IndexEntry> Find(std::string_view dos_name);
  std::optional<IndexEntry> FindHost(const std::string& host);

  // An entry that appeared (or was replaced) under `host`. Where its kind is not known (any
  // entry but a folder), it is looked at when first asked for: one that is to be left out (a
  // link that leads outside) is left out then.
  void Added(const std::string& host, bool known_folder);
  void Removed(const std::string& host);

 private:
  using Id = std::uint32_t;
  // An entry's names are kept in names_, one run from `at`: the host name; then, where it is not
  // the host name itself, the CP437 name after its size (two bytes); then its alias, if it has one.
  // Without an alias its 8.3 name is its long name upper-cased.
  struct Record {
    std::uint32_t at = 0;
    std::uint16_t host_size = 0;
    std::uint8_t alias_size = 0;
    std::uint8_t flags = 0;
  };

  Id Insert(const std::string& host, bool directory);
  Id Append(const std::string& host, bool directory);
  void Name();
  void GiveShortName(Id id);
  // The next free alias of its base, or the one kept for it where that is free.
  void GiveAlias(Id id);
  bool TakeKept(Id id);
  void SetAlias(Id id, const std::string& alias);
  void Drop(Id id);
  // Looks at an entry whose kind is not known yet; false when it is left out.
  bool Settle(Id id);

  Id FindHostId(std::string_view host) const;
  Id FindShortId(std::string_view upper) const;
  bool HasShortName(Id id, std::string_view upper) const;
  bool HasLongName(Id id, std::string_view upper) const;
  std::string_view Host(Id id) const;
  std::string_view LongName(Id id) const;
  std::string_view Alias(Id id) const;
  std::size_t Stored(Id id) const;  // bytes of names_ it holds
  void Store(Id id, const std::string& host, const std::string& long_name,
             const std::string& alias);
  IndexEntry Give(Id id) const;
  const std::vector<Id>& ByHost();

  // Room in the table for one more key.
  void Room();
  void Rehash();
  void Compact();

  Look look_;
  std::optional<KeptAliases::Folder> kept_;
  // In the order they came, those removed marked so; a deque, so that growing it never holds
  // two copies.
  std::deque<Record> records_;
  NameBlocks names_;
  std::size_t live_ = 0;
  std::size_t dead_bytes_ = 0;
  // Every entry under its long name upper-cased (which its host name is looked up by, too),
  // and under its alias.
  IdTable table_;
  std::vector<Id> by_host_;  // host-name order once asked for, until an entry is added
  AliasNumbers alias_numbers_;
};

}  // namespace platform::dos
