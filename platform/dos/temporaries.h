// SPDX-License-Identifier: MIT
// The temporary files and folders that programs make for their own work, each known by the
// object itself (its medium and identity), never by its name alone: removed when the machine
// is stopped, and, after a run that was killed, the next time the machine sees its medium. The list
// is kept in a journal file as it changes, so that it outlives the process: appended through a
// shared mapping of the file, so that a mark costs no system call, yet is in the file the moment it
// is made, whatever kills the process then.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::dos {

struct Temporary {
  char drive = 0;
  std::string identity;  // the medium's
  std::string place;     // where the medium's storage finds it
  std::uint64_t device = 0;
  std::uint64_t object = 0;
  std::int64_t birth = 0;  // as the storage tells it, 0 when it does not
  // The medium's name across runs of the machine (Volume::lasting_identity); "" in a line of
  // a journal written before it was kept, where `identity` stands for it.
  std::string lasting;
  // Read from the journal: marked by a run before this one, which did not remove it.
  bool left_over = false;
  // The same object, however its birth was known.
  bool Names(const Temporary& other) const {
    return drive == other.drive && identity == other.identity && place == other.place &&
           device == other.device && object == other.object;
  }
};

class TemporaryLedger {
 public:
  // Reads what an earlier run left in `journal` (nothing: kept in memory only).
  explicit TemporaryLedger(std::optional<std::filesystem::path> journal);
  ~TemporaryLedger();
  TemporaryLedger(const TemporaryLedger&) = delete;
  TemporaryLedger& operator=(const TemporaryLedger&) = delete;
  // An object marked twice is listed once; a removal takes every mark of it.
  void Add(Temporary temporary);
  void Remove(const Temporary& temporary);
  std::vector<Temporary> Entries();
  // Whether a run before this one left marks of objects on drive `drive`.
  bool HasLeftOvers(char drive);
  // After a clean-up: the entries `gone` are dropped, the journal written afresh.
  void Drop(const std::vector<Temporary>& gone);

 private:
  void Append(char sign, const Temporary& temporary);
  // Room in the mapping for `bytes` more; false when the journal cannot be mapped.
  bool MapRoom(std::size_t bytes);
  void Unmap();
  // The journal written afresh with the entries as they stand.
  void Rewrite();
  std::mutex mutex_;
  // Drops every entry that names the same object as `temporary`; how many there were.
  std::size_t Erase(const Temporary& temporary);
  std::optional<std::filesystem::path> journal_;
  // By host object: a program with thousands of temporary files at once finds one at once.
  std::unordered_multimap<std::uint64_t, Temporary> entries_;
  int fd_ = -1;       // the journal, open for appending once written to
  std::string line_;  // the line being appended
  // A window of the journal's file, mapped shared from `window_` on for `mapped_` bytes; the
  // lines end at `end_`. Only the window is mapped, so that the lines written stay out of memory.
  char* map_ = nullptr;
  std::size_t window_ = 0;
  std::size_t mapped_ = 0;
  std::size_t end_ = 0;
  bool unmappable_ = false;  // the journal's file system maps no files: written line by line
};

}  // namespace platform::dos
