// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/extract_plan.h"

#include <algorithm>
#include <utility>

#include "platform/core/cp437.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/names.h"
#include "platform/programs/archiver/kept_listings.h"
#include "platform/programs/common/messages.h"

namespace platform::programs::extract {

// Joins the first `count` parts, which must exist: "A" and "B" give "A\B", and a count of 0 gives
// an empty path.
std::string Join(const std::vector<std::string>& parts, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += (i == 0 ? "" : "\\") + parts[i];
  return path;
}

// Expects both arguments in upper case, like the keys of `claimed_` and `folders_`. These two are
// asked first because a folder is listed once and its listing kept: names added since then are
// found through them.
bool TargetNames::MayBeTaken(const std::string& folder, const std::string& name) {
  const std::string path = dos::InFolder(folder, name);
  if (claimed_.count(path) || folders_.count(path)) return true;
  auto names = listed_.find(folder);
  if (names == listed_.end()) {
    NameSet listed;
    const std::string pattern = folder.empty() ? std::string("*.*") : folder + "\\*.*";
    constexpr std::uint8_t kAll = dos::attr::kHidden | dos::attr::kSystem | dos::attr::kDirectory;
    for (const dos::DirEntry& entry : dos_.Find(pattern, kAll)) {
      listed.Insert(entry.name);
      // An entry blocks both its names, as a member could reach it by either.
      listed.Insert(entry.long_name);
    }
    names = listed_.emplace(folder, std::move(listed)).first;
  }
  return names->second.Contains(name);
}

std::string TargetNames::Claim(const std::string& folder, const std::string& name) {
  std::string claim = dos::InFolder(folder, name);
  claimed_.insert(claim);
  return claim;
}

// Makes the folders one level at a time, each under the path the level above really got, which may
// be an alias or an 8.3 name. `host`, when given, must have an entry for each of the `count`
// parts.
std::string TargetNames::MakeFolders(const std::vector<std::string>& parts, std::size_t count,
                                     const std::vector<std::string>* host) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string* own = host ? &(*host)[i] : nullptr;
    // The '/' keeps host names apart from DOS names, and host names keep their case: "Docs" and
    // "docs" get the keys "/Docs" and "/docs" by host name, but share "\DOCS" by DOS name.
    std::string key = dos::UpperCase(path) + (own ? "/" + *own : "\\" + dos::UpperCase(parts[i]));
    const auto made = made_.find(key);
    path = made != made_.end() ? made->second : MakeFolder(path, parts[i], own);
    // Entered after the folder is there, so a failure that throws leaves no entry for it.
    if (made == made_.end()) made_.emplace(std::move(key), path);
  }
  return path;
}

// Returns the DOS path that leads to the folder, made or found. A name DOS cannot hold gets an
// alias, or its host name where the parent keeps host names; the host name also serves where the
// DOS name already belongs to another entry.
std::string TargetNames::MakeFolder(const std::string& parent, const std::string& name,
                                    const std::string* host) {
  const auto folder_at = [&](const std::optional<dos::DirEntry>& entry, const std::string& path) {
    // A file of that name stands in the way and ends the attempt; `entry` must hold a value here.
    if (!(entry->attributes & dos::attr::kDirectory)) throw DosError(doserr::kPathNotFound, path);
    folders_.insert(dos::UpperCase(path));
    return path;
  };
  // A name DOS cannot give back never goes into a DOS path: it may not be one at all.
  const bool holds = !host || (DosHoldsName(name) && DosHoldsHostName(*host));
  const bool host_names = host && dos_.HoldsHostNames(parent);
  if (!holds && !host_names) {
    const std::string alias = aliases_.Next(dos::AliasBase(name), [&](std::string_view taken) {
      return MayBeTaken(dos::UpperCase(parent), std::string(taken));
    });
    const std::string path = dos::InFolder(parent, alias);
    dos_.MakeDirectory(path);
    // The empty listing entered here spares MayBeTaken a search of the folder.
    listed_[dos::UpperCase(path)];  // new, so empty
    folders_.insert(dos::UpperCase(path));
    return path;
  }
  const std::string path = dos::InFolder(parent, name);
  const auto found = holds ? dos_.Stat(path) : std::nullopt;
  // With "README" on the disk, a member's folder "readme" is found by the same DOS name but has
  // another host name, so it gets a folder of its own.
  if (host_names && (!holds || (found && !found->host_name.empty() && found->host_name != *host))) {
    auto own = dos_.StatHostName(parent, *host);
    const bool made = !own;
    if (made) {
      dos_.MakeDirectoryHostName(parent, *host);
      // Asked again after making it, because the 8.3 name is known from the entry alone.
      own = dos_.StatHostName(parent, *host);
      if (!own) throw DosError(doserr::kPathNotFound, path);
    }
    // By its 8.3 name, the one DOS name that leads to it alone.
    const std::string short_path = folder_at(own, dos::InFolder(parent, own->name));
    // A folder that was there before may have files in it, so its listing is left for MayBeTaken
    // to read.
    if (made) listed_[dos::UpperCase(short_path)];  // new, so empty
    return short_path;
  }
  if (found) return folder_at(found, path);
  dos_.MakeDirectory(path);
  listed_[dos::UpperCase(path)];  // new, so empty
  folders_.insert(dos::UpperCase(path));
  return path;
}

MemberPlanner::MemberPlanner(shell::ProgramContext& context, const LhaCommand& command,
                             TargetNames& targets)
    : context_(context),
      paths_(command.paths),
      wanted_(dos::UpperCase(command.rest)),
      targets_(targets) {}

// Prepares for one member picked from a listing: the next file or link asked about counts as
// wanted without a name comparison. The links stored before it are handed in, since ThroughLink
// must still know them.
void MemberPlanner::ExpectListed(std::vector<std::string> links_before) {
  links_ = std::move(links_before);
  listed_next_ = true;
}

// Gives a file or link its short name and compares it with the one asked for; an empty `wanted_`
// takes all. Names are drawn and listed for unwanted members too, so call this once for each
// member, in archive order. A member announced by ExpectListed skips both steps.
bool MemberPlanner::NextNameIsWanted(const MemberInfo& info, std::string& short_name) {
  if (std::exchange(listed_next_, false)) {
    short_name = wanted_;
    return true;
  }
  short_name = short_names_.Next(StoredFileName(info.path, info.OwnName()));
  if (listing_) listing_->AddFile(info, short_name);
  return wanted_.empty() || short_name == wanted_;
}

std::optional<SafePath> MemberPlanner::Components(const MemberInfo& info, std::string& short_name) {
  const bool file = !info.directory && !info.link;
  if (info.link && listing_) listing_->AddLink(info);
  if (!info.directory) {
    if (!NextNameIsWanted(info, short_name)) {
      // No member after it is written through it.
      if (info.link) links_.push_back(info.path);
      return std::nullopt;
    }
    // Set before the path is checked, so a wanted member that is then refused still counts as
    // found.
    found_ = true;
  } else if (!wanted_.empty()) {
    return std::nullopt;
  }
  auto parts = SafeComponents(info, file);
  if (parts && !paths_) {
    // Without paths "A\B\C.TXT" becomes "C.TXT". Both lists are cut alike, as they are read by the
    // same index.
    parts->components.erase(parts->components.begin(), parts->components.end() - 1);
    parts->host.erase(parts->host.begin(), parts->host.end() - 1);
  }
  return parts;
}

// Tells whether a member passed over without extraction was one asked for. When a name is wanted,
// this goes through NextNameIsWanted, so the short names and the listing advance as they would in
// Components.
bool MemberPlanner::PassOverUnreached(const MemberInfo& info) {
  if (info.directory) return false;
  if (wanted_.empty()) return true;
  std::string short_name;
  return NextNameIsWanted(info, short_name);
}

// The header's own bytes must be safe as well as the name the library made of them. Its own name,
// where it has one, is the header's name field as it stands, '\' and all.
std::optional<SafePath> MemberPlanner::SafeComponents(const MemberInfo& info, bool file) {
  const std::string_view own = info.OwnName();
  std::string stored = info.stored;
  std::string separated(own);  // as the stored path has it
  std::replace(separated.begin(), separated.end(), '\\', '/');
  // Puts the header's own '\' back into the last part: with the own name "A\B", a stored "DIR/A/B"
  // becomes "DIR/A\B", and the check below sees the name as the header has it.
  if (!own.empty() && stored.ends_with(separated))
    stored.replace(stored.size() - own.size(), own.size(), own);
  const bool named = file || info.link;  // its last part names a file or a link
  // A Unix header's folders are the host's names too, its own folder's with them.
  const bool host = named || info.host_names;
  auto safe = SafeDosComponents(info.path, host, own, info.host_names);
  // Either form failing the check, or a path through an earlier link, refuses the member. Refused
  // folders are reported but not counted.
  if (!safe || !SafeDosComponents(stored, host, own, info.host_names) || ThroughLink(info.path)) {
    if (!info.directory) ++refused_;
    Say(context_, DisplayPath(info.stored.empty() ? info.path : info.stored) +
                      ": unsafe path, not extracted");
    return std::nullopt;
  }
  // No later member is written through it, wherever it leads.
  if (info.link) links_.push_back(info.path);
  if (safe->rooted && !told_rooted_) {
    Say(context_, "Leading \\ and drive letters removed from member names");
    told_rooted_ = true;
  }
  return safe;
}

// Matches whole parts: the link "a/b" stops "a/b/c", but neither "a/bc" nor "a/b" itself.
bool MemberPlanner::ThroughLink(const std::string& path) const {
  for (const std::string& link : links_) {
    if (path.size() > link.size() && path.compare(0, link.size(), link) == 0 &&
        path[link.size()] == '/')
      return true;
  }
  return false;
}

void MemberPlanner::MakeFolder(const MemberInfo& info, const SafePath& parts) {
  const std::string path = targets_.MakeFolders(parts.components, parts.components.size(),
                                                info.host_names ? &parts.host : nullptr);
  // Kept for SetFolderTimes, since files made in the folder later could change a time set now.
  folder_times_.emplace_back(path, info.unix_time);
}

// Turns the target to its host name when the file found at its DOS name has a different one, and
// tells whether it did. It needs `host`, which Choose fills where the folder keeps host names; a
// target already going by host name stays as it is.
bool Target::GoesToItsHostName(const std::optional<dos::DirEntry>& existing) {
  if (!existing || host.empty() || !to.host_name.empty() || existing->host_name.empty() ||
      existing->host_name == host)
    return false;
  to = Destination(folder, host);
  return true;
}

// Makes the member's folders and settles its target. A name that may be taken comes back without
// `claim` and `new_name`; a free one is claimed at once, so a later member of the same name finds
// it taken even while the first is still being decoded.
Target MemberPlanner::Choose(const MemberInfo& info, const SafePath& path,
                             const std::string& short_name) {
  const std::vector<std::string>& parts = path.components;
  const std::string folder =
      targets_.MakeFolders(parts, parts.size() - 1, info.host_names ? &path.host : nullptr);
  Target target{folder,
                Join(parts, parts.size()),
                DestinationOf(info, folder, parts.back(), path.host.back(), short_name),
                std::nullopt,
                {},
                {}};
  if (info.host_names && context_.dos.HoldsHostNames(folder)) target.host = path.host.back();
  const bool dos_path = target.to.host_name.empty();
  if (dos_path) target.shown = target.to.path;
  // Without a '\' rfind gives npos, and npos + 1 is 0, so the whole path is the name.
  const std::string name = target.to.path.substr(target.to.path.rfind('\\') + 1);
  const std::string key = dos::UpperCase(dos_path ? name : parts.back());
  if (targets_.MayBeTaken(dos::UpperCase(folder), key)) return target;
  target.claim = targets_.Claim(dos::UpperCase(folder), key);
  target.new_name = target.to;
  return target;
}

// Tries the host name first, where the folder keeps such names and the DOS name cannot hold it or
// leads to another file, then the DOS name, and last the short name, with a message.
Destination MemberPlanner::DestinationOf(const MemberInfo& info, const std::string& folder,
                                         const std::string& dos_name, const std::string& host,
                                         const std::string& short_name) {
  // Bytes that are no UTF-8 are CP437 in a DOS header, which a DOS path gives back as they are.
  const bool cp437_bytes = !info.host_names && !cp437::DecodeUtf8(host);
  const bool holds = DosHoldsName(dos_name) && (cp437_bytes || DosHoldsHostName(host));
  if (context_.dos.HoldsHostNames(folder) &&
      (!holds || (info.host_names && DosNameLeadsElsewhere(folder, dos_name, host))))
    return Destination(folder, host);
  if (holds) return Destination(dos::InFolder(folder, dos_name));
  Say(context_,
      DisplayPath(info.path) + ": a name DOS cannot give back, extracted as " + short_name);
  return Destination(dos::InFolder(folder, short_name));
}

// Looks at the names already given out as well as at the disk, since an earlier member may not be
// in place yet. After "Readme", a member "README" is a twin and goes by its host name; a second
// "Readme" is none, and the disk decides.
bool MemberPlanner::DosNameLeadsElsewhere(const std::string& folder, const std::string& dos_name,
                                          const std::string& host) {
  std::set<std::string>& given = given_[dos::UpperCase(dos::InFolder(folder, dos_name))];
  const bool twin = !given.empty() && !given.count(host);
  given.insert(host);
  if (twin) return true;
  const auto found = context_.dos.Stat(dos::InFolder(folder, dos_name));
  return found && !found->host_name.empty() && found->host_name != host;
}

// Belongs after the last file is put in place. Times are set in the order recorded, so a folder
// stored twice ends with the later member's time.
void MemberPlanner::SetFolderTimes() {
  for (const auto& [folder, time] : folder_times_) {
    try {
      context_.dos.SetUnixTime(folder, time);
    } catch (const DosError&) {
      // A folder whose time cannot be set keeps the one it has; its files are all there.
    }
  }
}

}  // namespace platform::programs::extract
