// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/add_sources.h"

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/names.h"
#include "platform/programs/archiver/member_names.h"

namespace platform::programs::add {

std::string PathKey(const std::vector<std::string>& stored) {
  std::string key;
  for (const std::string& part : stored) key += (key.empty() ? "" : "/") + part;
  key = platform::UpperCase(key);
  return key;
}

std::string PathKey(std::string stored_path) {
  while (!stored_path.empty() && stored_path.back() == '/') stored_path.pop_back();
  stored_path = platform::UpperCase(stored_path);
  return stored_path;
}

std::vector<std::string> FolderComponents(const std::string& full_path) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = full_path.find('\\') == std::string::npos ? 0 : full_path.find('\\') + 1;
       i < full_path.size(); ++i) {
    if (full_path[i] == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += full_path[i];
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::vector<std::string> LongFolderComponents(dos::Dos& dos, ConsoleOwner& owner,
                                              const std::string& full_path) {
  std::vector<std::string> parts = FolderComponents(full_path);
  std::string prefix = full_path.substr(0, full_path.find('\\') + 1);
  for (std::string& part : parts) {
    prefix += (prefix.back() == '\\' ? "" : "\\") + part;
    if (const auto entry = owner.Retrying([&] { return dos.Stat(prefix); }))
      part = entry->long_name;
  }
  return parts;
}

std::optional<Spec> SplitSpec(const std::string& spec) {
  const PathParts cut = SplitPath(spec);
  Spec parts{std::string(cut.folder), std::string(cut.name)};
  if (parts.pattern.empty()) parts.pattern = "*.*";
  if (dos::HasWildcards(parts.folder) || parts.pattern == "." || parts.pattern == "..")
    return std::nullopt;
  for (const std::string& part : FolderComponents("\\" + parts.folder)) {
    if (part == "..") return std::nullopt;
  }
  return parts;
}

void Walker::Walk(const std::string& folder, const std::vector<std::string>& stored,
                  const std::string& pattern, bool recurse) {
  constexpr std::uint8_t kFiles = dos::attr::kHidden | dos::attr::kSystem;
  const std::string full_folder = context_.dos.FullPath(folder);
  Each(dos::InFolder(folder, pattern), kFiles, [&](const dos::DirEntry& entry) {
    if (entry.attributes & (dos::attr::kDirectory | dos::attr::kVolume)) return;
    const std::string full = dos::UpperCase(dos::InFolder(full_folder, entry.name));
    if (std::find(skip_.begin(), skip_.end(), full) != skip_.end()) return;
    emit_(Make(folder, stored, entry, false));
  });
  if (!recurse) return;
  if (ancestors_.empty()) ancestors_ = FolderAndAncestors(full_folder);
  Each(dos::InFolder(folder, "*.*"), kFiles | dos::attr::kDirectory,
       [&](const dos::DirEntry& entry) {
         if (!(entry.attributes & dos::attr::kDirectory) || entry.name == "." || entry.name == "..")
           return;
         const std::string full = dos::UpperCase(dos::InFolder(full_folder, entry.name));
         if (std::find(skip_.begin(), skip_.end(), full) != skip_.end()) return;
         // A link back to a folder the walk stands in would repeat the tree without end.
         const HostId id{entry.host_device, entry.host_inode};
         if (std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end()) return;
         Source source = Make(folder, stored, entry, true);
         // A folder that cannot be read costs its own files only, said as one member not
         // archived.
         source.unreadable = !Listable(source.dos_path);
         emit_(source);
         if (source.unreadable) return;
         ancestors_.push_back(id);
         Walk(source.dos_path, source.stored, pattern, true);
         ancestors_.pop_back();
       });
}

std::vector<Walker::HostId> Walker::FolderAndAncestors(const std::string& full_folder) {
  std::vector<HostId> ids;
  std::string prefix = full_folder.substr(0, full_folder.find('\\') + 1);
  std::vector<std::string> parts = FolderComponents(full_folder);
  for (std::size_t i = 0;; ++i) {
    if (const auto entry = owner_.Retrying([&] { return context_.dos.Stat(prefix); })) {
      ids.emplace_back(entry->host_device, entry->host_inode);
    }
    if (i == parts.size()) break;
    prefix += (prefix.back() == '\\' ? "" : "\\") + parts[i];
  }
  return ids;
}

void Walker::Each(const std::string& pattern, std::uint8_t attributes,
                  const std::function<void(const dos::DirEntry&)>& each) {
  dos::Search search{pattern, attributes};
  while (!search.ended) {
    const std::vector<dos::DirEntry> part =
        owner_.Retrying([&] { return context_.dos.FindNext(search, kPart); });
    for (const dos::DirEntry& entry : part) each(entry);
  }
}

bool Walker::Listable(const std::string& folder) {
  try {
    dos::Search search{dos::InFolder(folder, "*.*"), dos::attr::kHidden | dos::attr::kSystem};
    owner_.Retrying([&] { return context_.dos.FindNext(search, 1); });
    return true;
  } catch (const DosError& error) {
    if (error.code() != doserr::kPathNotFound && error.code() != doserr::kAccessDenied) throw;
    return false;
  }
}

Source Walker::Make(const std::string& folder, const std::vector<std::string>& stored,
                    const dos::DirEntry& entry, bool directory) {
  Source source;
  source.dos_path = dos::InFolder(folder, entry.name);
  source.stored = stored;
  // A host name that no DOS path holds (characters DOS refuses, or without a CP437 code) is
  // stored as the host has it, for lha e to give back by that name; a file's '\' too, as the
  // name field of a Unix header holds the name whole. A folder's goes into the folders field,
  // which ends each name with 0xFF and whose '\' and '/' part folders: a folder's name holding
  // any of these is stored under its 8.3 name, and said so.
  const bool holds = DosHoldsName(entry.long_name) &&
                     (entry.host_name.empty() || DosHoldsHostName(entry.host_name));
  constexpr std::string_view kFolderEnds("\\/\xFF", 3);
  const bool folder_holds =
      !entry.host_name.empty() && entry.host_name.find_first_of(kFolderEnds) == std::string::npos;
  const bool as_host = !holds && (!directory || folder_holds);
  source.stored.push_back(holds || !as_host
                              ? StoredComponents({holds ? entry.long_name : entry.name}).front()
                              : entry.host_name);
  source.directory = directory;
  source.special = entry.host_special;
  source.link = entry.host_link;
  source.link_target = entry.host_link_target;
  source.mode = entry.host_mode;
  source.size = entry.size;
  source.unix_time = entry.unix_time;
  std::string joined;
  for (const std::string& part : source.stored) joined += (joined.empty() ? "" : "/") + part;
  source.display = DisplayPath(joined);
  if (!holds && !as_host) {
    source.note =
        dos::InFolder(DisplayPath(joined.substr(0, joined.rfind('/') + 1)), entry.long_name) +
        ": a name DOS cannot give back, stored as " + entry.name;
  }
  return source;
}

}  // namespace platform::programs::add
