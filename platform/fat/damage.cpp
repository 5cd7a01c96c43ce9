// SPDX-License-Identifier: MIT
#include "platform/fat/damage.h"

#include <deque>
#include <optional>
#include <vector>

namespace platform::fat {
namespace {

constexpr std::uint16_t kFirstEnd = 0xFF8;

// The clusters of the chain from `first`, or why it is no sound chain.
struct Walk {
  // Where there is a fault, the clusters passed before it was met.
  std::vector<std::uint16_t> chain;
  const char* fault = nullptr;
};

// Tells apart the ways a chain can stop, which Clusters::Chain does not: there, whatever is no
// link just ends it. A first of 0 is a sound chain without clusters, as an empty file has.
Walk WalkChain(const FatTable& fat, std::uint16_t first) {
  Walk walk;
  if (first == 0) return walk;
  if (!fat.IsLink(first) || fat.Get(first) == kFreeCluster) {
    walk.fault = "a chain starts outside the data area or in a free cluster";
    return walk;
  }
  std::vector<bool> seen(fat.End(), false);
  for (std::uint16_t cluster = first;;) {
    if (seen[cluster]) {
      walk.fault = "a chain runs in a loop";
      return walk;
    }
    seen[cluster] = true;
    walk.chain.push_back(cluster);
    const std::uint16_t next = fat.Get(cluster);
    if (next >= kFirstEnd) return walk;
    if (!fat.IsLink(next)) {
      walk.fault = "a chain ends in a free or bad cluster";
      return walk;
    }
    cluster = next;
  }
}

}  // namespace

void Damage::Note(EntryRef entry, std::string what) {
  // Tested before the insert below, so that only the first finding sets the text.
  if (entries_.empty()) what_ = std::move(what);
  entries_.insert(entry);
}

Damage Damage::Find(Directories& dirs, const FatTable& fat, std::uint32_t cluster_bytes) {
  Damage damage;
  // The entry that took each cluster first, to name both ends of a cross-link.
  std::vector<std::optional<EntryRef>> owner(fat.End());
  // Folders still to be read, by first cluster, beginning with 0 for the root.
  std::deque<std::uint16_t> folders{0};
  while (!folders.empty()) {
    const DirImage& dir = dirs.Load(folders.front());
    folders.pop_front();
    for (std::size_t i = 0; i < dir.Slots(); ++i) {
      const std::uint8_t* entry = dir.Slot(i);
      if (entry[0] == slot::kEnd) break;
      const std::uint8_t attributes = entry[slot::kAttributes];
      // The dot entries lead to the folder itself and to its parent, whose clusters have an owner
      // already; walked, they would make every sound sub-directory look cross-linked.
      if (!InUse(entry) || (attributes & attr::kVolume) || IsDotName(NameOf(entry))) continue;
      const EntryRef ref = dir.Ref(i);
      const std::uint16_t first = Get16(entry + slot::kFirstCluster);
      const Walk walk = WalkChain(fat, first);
      const bool folder = attributes & attr::kDirectory;
      bool sound = walk.fault == nullptr;
      if (!sound) damage.Note(ref, walk.fault);
      // A faulty chain claims the clusters it reached as well, so another entry that shares them
      // is still noted.
      for (std::uint16_t cluster : walk.chain) {
        if (owner[cluster]) {
          damage.Note(*owner[cluster], "two chains share a cluster");
          damage.Note(ref, "two chains share a cluster");
          sound = false;
        } else {
          owner[cluster] = ref;
        }
      }
      // Load takes 0 for the root, so queuing such a folder would read the root over again.
      if (folder && first == 0) {
        damage.Note(ref, "a folder has no cluster");
        sound = false;
      }
      // Three clusters of 1024 bytes give room for 3072, so a size of 3073 is damage while any
      // smaller size than the room is accepted.
      const std::uint64_t room = static_cast<std::uint64_t>(walk.chain.size()) * cluster_bytes;
      if (!folder && Get32(entry + slot::kSize) > room) {
        damage.Note(ref, "a file's size runs past its chain");
        sound = false;
      }
      // A folder whose clusters another entry holds is not walked again: one that holds
      // itself would never end.
      if (folder && sound) folders.push_back(first);
    }
  }
  return damage;
}

}  // namespace platform::fat
