// SPDX-License-Identifier: MIT
// lha a's members: what a source spec names, found by walking its folder and subfolders.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/names.h"
#include "platform/programs/archiver/console_owner.h"
#include "platform/shell/program.h"

namespace platform::programs::add {

struct Source {
  std::string dos_path;
  std::vector<std::string> stored;  // UTF-8 components
  std::string display;
  // Said before the member's line: why it is stored under another name.
  std::string note;
  bool directory = false;
  bool special = false;     // a FIFO, socket or device: never opened, not archived
  bool unreadable = false;  // a folder that cannot be listed: neither it nor its files archived
  bool link = false;        // a symbolic link: archived as its text, never followed
  std::string link_target;
  std::uint32_t mode = 0;  // the host's permission bits, 0 where the medium keeps none
  std::uint64_t size = 0;
  std::int64_t unix_time = 0;
};

// The key two stored paths of the same member share: upper case, '/' between folders.
std::string PathKey(const std::vector<std::string>& stored);
std::string PathKey(std::string stored_path);

// "C:\DATA\SUB" to {"DATA", "SUB"}.
std::vector<std::string> FolderComponents(const std::string& full_path);

// The folder's components by their long names, as far as DOS knows them.
std::vector<std::string> LongFolderComponents(dos::Dos& dos, ConsoleOwner& owner,
                                              const std::string& full_path);

struct Spec {
  std::string folder;
  std::string pattern;
};

// A source spec's folder and pattern ("*.*" when none is given); nothing when the folder has
// wildcards or climbs with "..".
std::optional<Spec> SplitSpec(const std::string& spec);

// Finds the members of a spec and hands each to `emit`: the folder's matching files, then
// each subfolder (as a folder member) and its own members, depth first. `skip` holds full
// upper-case paths never archived (the archive, its temporary file, folders left out).
class Walker {
 public:
  using Emit = std::function<void(const Source&)>;
  Walker(shell::ProgramContext& context, ConsoleOwner& owner, std::vector<std::string> skip,
         Emit emit)
      : context_(context), owner_(owner), skip_(std::move(skip)), emit_(std::move(emit)) {}

  void Walk(const std::string& folder, const std::vector<std::string>& stored,
            const std::string& pattern, bool recurse);

 private:
  using HostId = std::pair<std::uint64_t, std::uint64_t>;

  // The folder where the walk starts and every folder above it up to the drive's root.
  std::vector<HostId> FolderAndAncestors(const std::string& full_folder);
  // Hands each entry DOS finds to `each`, the folder's listing read a part at a time: a folder
  // of any size takes the memory of one part (and one more for each folder the walk is in).
  void Each(const std::string& pattern, std::uint8_t attributes,
            const std::function<void(const dos::DirEntry&)>& each);
  static constexpr std::size_t kPart = 256;
  // Whether the folder can be listed; a folder the host refuses to open cannot.
  bool Listable(const std::string& folder);
  static Source Make(const std::string& folder, const std::vector<std::string>& stored,
                     const dos::DirEntry& entry, bool directory);

  shell::ProgramContext& context_;
  ConsoleOwner& owner_;
  std::vector<std::string> skip_;
  Emit emit_;
  std::vector<HostId> ancestors_;
};

}  // namespace platform::programs::add
