// SPDX-License-Identifier: MIT
// The aliases a folder drive gave its long names, kept across runs in a file of the machine's
// folder ($QUELM_HOME/aliases), as a real FAT keeps its short names on the disk: an entry keeps
// its alias as long as it is there, whatever names come beside it later; new names take the next
// free number, and an entry gone frees its alias.
//
// The file, one for each drive folder, is appended to: a line for each alias given, and one for
// each entry found gone ("-"), by its folder below the drive's root and its host name, each with
// control characters and '%' as %XX; the last line of an entry holds. A line counts only whole,
// with its check and its end: one cut short (a kill in the middle of a write) is passed over,
// the lines before it stay, and the next write starts a line of its own. When most lines are
// stale, the file is written anew beside it and put in its place in one rename. Only the program
// that holds the machine (machine.lock) writes it; a reader meanwhile sees whole lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::dos {

class KeptAliases {
 public:
  // The file of the drive folder `root` (its real place) in the folder `dir` (the machine's),
  // made when first written.
  KeptAliases(const std::filesystem::path& dir, const std::filesystem::path& root);
  KeptAliases(const KeptAliases&) = delete;
  KeptAliases& operator=(const KeptAliases&) = delete;

  const std::filesystem::path& file() const { return file_; }

  // The aliases of one folder of the drive, named by its host path below the root ("" for the
  // root itself).
  class Folder {
   public:
    Folder(KeptAliases& kept, std::string folder) : kept_(&kept), folder_(std::move(folder)) {}
    // The alias the entry of that host name was given last. Another entry may have been given it
    // since, in this run: the folder's index, which knows, gives it only where it is free.
    std::optional<std::string> Of(std::string_view host) const;
    // The entry was given that alias; written at the next Flush.
    void Given(std::string_view host, std::string_view alias);
    // Of the entries kept for the folder, those `present` does not hold are gone: their
    // aliases are free.
    void KeepOnly(const std::function<bool(std::string_view host)>& present);

   private:
    KeptAliases* kept_;
    std::string folder_;
  };
  Folder In(std::string folder) { return Folder(*this, std::move(folder)); }
  // Writes the aliases given since the last time. A file that cannot be written keeps them for
  // this run only.
  void Flush();

 private:
  // Looked up by a view of a name, with no copy.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  using Aliases = std::unordered_map<std::string, std::string, NameHash, std::equal_to<>>;
  using Folders = std::unordered_map<std::string, Aliases, NameHash, std::equal_to<>>;

  // Reads the file once; the lock is held.
  void Load();
  // Applies a line's record; false when the line is no whole record.
  bool Apply(std::string_view line);
  void Record(const std::string& folder, std::string_view host, std::string_view alias);
  void FlushLocked();
  // Writes the file anew with the records that hold.
  void Rewrite();

  const std::filesystem::path file_;
  const std::string root_;
  std::mutex mutex_;
  bool loaded_ = false;
  bool ours_ = true;       // the file is the one of this root
  bool torn_ = false;      // the file does not end with a whole line
  std::size_t lines_ = 0;  // records in the file
  Folders folders_;
  std::string pending_;  // lines not written yet
};

}  // namespace platform::dos
