// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/extract_plan.h"

#include <utility>

#include "platform/core/cp437.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/names.h"
#include "platform/programs/archiver/kept_listings.h"
#include "platform/programs/common/messages.h"

namespace platform::programs::extract {

std::string Join(const std::vector<std::string>& parts, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += (i == 0 ? "" : "\\") + parts[i];
  return path;
}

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

void TargetNames::MakeFolders(const std::vector<std::string>& parts, std::size_t count) {
  for (std::size_t i = 1; i <= count; ++i) {
    const std::string folder = Join(parts, i);
    if (!folders_.insert(dos::UpperCase(folder)).second) continue;
    const auto stat = dos_.Stat(folder);
    if (!stat) {
      dos_.MakeDirectory(folder);
      listed_[dos::UpperCase(folder)];  // new, so empty
    } else if (!(stat->attributes & dos::attr::kDirectory)) {
      throw DosError(doserr::kPathNotFound, folder);
    }
  }
}

MemberPlanner::MemberPlanner(shell::ProgramContext& context, const LhaCommand& command,
                             TargetNames& targets)
    : context_(context),
      paths_(command.paths),
      wanted_(dos::UpperCase(command.rest)),
      targets_(targets) {}

void MemberPlanner::ExpectListed(std::vector<std::string> links_before) {
  links_ = std::move(links_before);
  listed_next_ = true;
}

bool MemberPlanner::NextNameIsWanted(const MemberInfo& info, std::string& short_name) {
  if (std::exchange(listed_next_, false)) {
    short_name = wanted_;
    return true;
  }
  short_name = short_names_.Next(StoredFileName(info.path));
  if (listing_) listing_->AddFile(info, short_name);
  return wanted_.empty() || short_name == wanted_;
}

std::optional<std::vector<std::string>> MemberPlanner::Components(const MemberInfo& info,
                                                                  std::string& short_name) {
  const bool file = !info.directory && !info.link;
  if (info.link && listing_) listing_->AddLink(info);
  if (file) {
    if (!NextNameIsWanted(info, short_name)) return std::nullopt;
    found_ = true;
  } else if (!wanted_.empty()) {
    if (info.link) links_.push_back(info.path);
    return std::nullopt;
  }
  auto parts = SafeComponents(info, file);
  if (parts && !paths_) parts = std::vector<std::string>{parts->back()};
  return parts;
}

bool MemberPlanner::PassOverUnreached(const MemberInfo& info) {
  if (info.directory) return false;
  if (wanted_.empty()) return true;
  std::string short_name;
  return !info.link && NextNameIsWanted(info, short_name);
}

// The header's own bytes must be safe as well as the name the library made of them.
std::optional<std::vector<std::string>> MemberPlanner::SafeComponents(const MemberInfo& info,
                                                                      bool file) {
  auto safe = SafeDosComponents(info.path, file);
  if (!safe || !SafeDosComponents(info.stored, file) || ThroughLink(info.path)) {
    if (!info.directory) ++refused_;
    Say(context_, DisplayPath(info.stored.empty() ? info.path : info.stored) +
                      ": unsafe path, not extracted");
    return std::nullopt;
  }
  if (info.link) {
    links_.push_back(info.path);
    ++refused_;
    Say(context_, DisplayPath(info.path) + ": a link, not extracted");
    return std::nullopt;
  }
  if (safe->rooted && !told_rooted_) {
    Say(context_, "Leading \\ and drive letters removed from member names");
    told_rooted_ = true;
  }
  return std::move(safe->components);
}

bool MemberPlanner::ThroughLink(const std::string& path) const {
  for (const std::string& link : links_) {
    if (path.size() > link.size() && path.compare(0, link.size(), link) == 0 &&
        path[link.size()] == '/')
      return true;
  }
  return false;
}

void MemberPlanner::MakeFolder(const MemberInfo& info, const std::vector<std::string>& parts) {
  targets_.MakeFolders(parts, parts.size());
  folder_times_.emplace_back(Join(parts, parts.size()), info.unix_time);
}

Target MemberPlanner::Choose(const MemberInfo& info, const std::vector<std::string>& parts,
                             const std::string& short_name) {
  const std::string folder = Join(parts, parts.size() - 1);
  targets_.MakeFolders(parts, parts.size() - 1);
  Target target{folder,
                Join(parts, parts.size()),
                DestinationOf(info, folder, parts.back(), short_name),
                std::nullopt,
                {}};
  const bool dos_path = target.to.host_name.empty();
  if (dos_path) target.shown = target.to.path;
  const std::string name = target.to.path.substr(target.to.path.rfind('\\') + 1);
  const std::string key = dos::UpperCase(dos_path ? name : parts.back());
  if (targets_.MayBeTaken(dos::UpperCase(folder), key)) return target;
  target.claim = targets_.Claim(dos::UpperCase(folder), key);
  target.new_name = target.to;
  return target;
}

Destination MemberPlanner::DestinationOf(const MemberInfo& info, const std::string& folder,
                                         const std::string& dos_name,
                                         const std::string& short_name) {
  const std::string host = StoredHostName(info.path);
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

bool MemberPlanner::DosNameLeadsElsewhere(const std::string& folder, const std::string& dos_name,
                                          const std::string& host) {
  std::set<std::string>& given = given_[dos::UpperCase(dos::InFolder(folder, dos_name))];
  const bool twin = !given.empty() && !given.count(host);
  given.insert(host);
  if (twin) return true;
  const auto found = context_.dos.Stat(dos::InFolder(folder, dos_name));
  return found && !found->host_name.empty() && found->host_name != host;
}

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
