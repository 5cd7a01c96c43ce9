// SPDX-License-Identifier: MIT
// The damage a mount finds in a volume's chains and folders, from its FAT and its directories
// alone: a chain that loops, ends in a free or bad cluster, or starts outside the data area or
// in a free cluster; a cluster in two chains (a folder that holds itself is one); a file whose
// size runs past its chain; a folder without a cluster. The entries met are remembered, so that
// a read of one fails and the rest of the volume stays readable.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/fat/directories.h"

namespace platform::fat {

class Damage {
 public:
  // Walks every folder down from the root.
  static Damage Find(Directories& dirs, const FatTable& fat, std::uint32_t cluster_bytes);

  bool Any() const { return !entries_.empty(); }
  bool Holds(EntryRef entry) const { return entries_.contains(entry); }
  // What was found first, as a reader is told it.
  const std::string& What() const { return what_; }

 private:
  void Note(EntryRef entry, std::string what);

  std::set<EntryRef> entries_;
  std::string what_;
};

}  // namespace platform::fat
