// SPDX-License-Identifier: MIT
// lha e's decisions for each member, made in archive order on the console's thread: whether it
// is extracted at all (the name asked for, a safe path, no link), the folders it goes into and
// the file it becomes, and the names its target may meet there.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/name_set.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/archiver/lzh_reader.h"
#include "platform/programs/archiver/member_names.h"
#include "platform/programs/common/temp_file.h"
#include "platform/shell/program.h"

namespace platform::programs {
class ArchiveListing;
}

namespace platform::programs::extract {

// The names a target may meet in its folder, as the extraction knows them: each folder's
// names as listed once, the folders made or found since, and the targets of the members on
// their way, each taken for its member alone. A file put in place since is not known here: its
// worker finds the name taken, and the member goes in its turn, with the question.
class TargetNames {
 public:
  explicit TargetNames(dos::Dos& dos) : dos_(dos) {}

  // Whether a file may stand as `name` (upper case) in `folder` (upper case).
  bool MayBeTaken(const std::string& folder, const std::string& name);
  // Takes the name for a member on its way; gives the key that releases it.
  std::string Claim(const std::string& folder, const std::string& name);
  void Release(const std::string& claim) { claimed_.erase(claim); }
  // Makes the folders parts[0], parts[0]\parts[1], ... of the first `count` parts that are not
  // there; a file in the way is Path not found. Gives the DOS path of the last. With `host`, the
  // same folders by their host names (a Unix header's), each goes to the host folder of its
  // very name where the medium keeps host names: one that is there, or one made so where its
  // DOS name finds another folder (names that differ only in case) or cannot give it back. On a
  // medium of 8.3 names only, a name DOS cannot give back is made under an alias of its own,
  // never one taken, so that two such folders stay apart.
  std::string MakeFolders(const std::vector<std::string>& parts, std::size_t count,
                          const std::vector<std::string>* host = nullptr);

 private:
  // The folder `name` (`host` as the host has it) in `parent`, found or made: its DOS path.
  std::string MakeFolder(const std::string& parent, const std::string& name,
                         const std::string* host);

  dos::Dos& dos_;
  // The DOS paths of the folders made or found already, by their parents' DOS paths (upper case)
  // and their names: upper case, or a host name.
  std::map<std::string, std::string> made_;
  std::set<std::string> folders_;          // made or found already, upper case
  std::map<std::string, NameSet> listed_;  // by folder, upper case; empty for one made here
  std::set<std::string> claimed_;          // targets (upper case) of members on their way
  dos::AliasNumbers aliases_;              // of folders whose names DOS cannot give back
};

// A file member's target, as chosen.
struct Target {
  std::string folder;                   // its folder, a DOS path under the current directory
  std::string shown;                    // as its messages show it
  Destination to;                       // where the file goes
  std::optional<Destination> new_name;  // `to`, where no file had its name when chosen
  std::string claim;                    // the name taken for it in TargetNames, if any
  // The member's host name where its header's names are the host's and the medium keeps them.
  std::string host;

  // Where `to`, a DOS path, has come to lead to `existing`, a file of another host name, since
  // it was chosen (an alias another member's file took meanwhile), the member goes to its own
  // host name in the folder instead: true then.
  bool GoesToItsHostName(const std::optional<dos::DirEntry>& existing);
};

class MemberPlanner {
 public:
  MemberPlanner(shell::ProgramContext& context, const LhaCommand& command, TargetNames& targets);

  // The member's path as safe DOS components, as the command puts it (its last component
  // alone without /x), with the file's 8.3 name in the archive in `short_name`; nothing, and
  // that said, for a member not asked for, an unsafe path, or one that goes through a link
  // member before it. A link takes an 8.3 name as a file does, and is asked for by it. Takes
  // the member's 8.3 name, so members come in archive order.
  std::optional<SafePath> Components(const MemberInfo& info, std::string& short_name);
  // With `listing`, each file member's 8.3 name and each link go into it as they come.
  void KeepListing(ArchiveListing* listing) { listing_ = listing; }
  // The member asked for comes next, as the archive's kept listing found it: it takes the name
  // asked for, and `links_before`, the links listed before it, stand for those a walk of the
  // headers would have met.
  void ExpectListed(std::vector<std::string> links_before);

  // A folder member: its folders made, its time set by SetFolderTimes.
  void MakeFolder(const MemberInfo& info, const SafePath& parts);
  // Makes the file member's folders and chooses its target. Decided here, in archive order: a
  // later member of the same name finds it taken.
  Target Choose(const MemberInfo& info, const SafePath& path, const std::string& short_name);
  // Once the files are in place: the folder members' times, which those files have changed.
  void SetFolderTimes();

  // A member after the one that ended the extraction, in archive order: whether it would have
  // been extracted. Takes its 8.3 name, as Components would.
  bool PassOverUnreached(const MemberInfo& info);

  bool found() const { return found_; }
  // Files and links refused for their paths.
  int refused() const { return refused_; }

 private:
  // Takes the file member's 8.3 name; whether it is the member asked for (any, when none is).
  bool NextNameIsWanted(const MemberInfo& info, std::string& short_name);
  std::optional<SafePath> SafeComponents(const MemberInfo& info, bool file);
  bool ThroughLink(const std::string& path) const;
  // A name DOS holds goes through DOS, but where the medium keeps host names and the member's
  // are the host's (a Unix header) while its DOS name leads to another host file: that member
  // goes to the host file of its very name, so that names differing only in case each find
  // their own. So does any name no DOS path holds; where the medium keeps only 8.3 names (a
  // diskette), such a name goes under the member's 8.3 name, and that is said.
  Destination DestinationOf(const MemberInfo& info, const std::string& folder,
                            const std::string& dos_name, const std::string& host,
                            const std::string& short_name);
  // Whether the DOS name finds a host file of another name, or an earlier member of this run
  // that differs from `host` only in case took it.
  bool DosNameLeadsElsewhere(const std::string& folder, const std::string& dos_name,
                             const std::string& host);

  shell::ProgramContext& context_;
  bool paths_;
  std::string wanted_;
  TargetNames& targets_;
  ShortNames short_names_;
  std::vector<std::string> links_;
  ArchiveListing* listing_ = nullptr;
  bool listed_next_ = false;  // the next member is the one asked for (ExpectListed)
  bool found_ = false;
  bool told_rooted_ = false;
  int refused_ = 0;
  std::vector<std::pair<std::string, std::int64_t>> folder_times_;  // folder members' times
  // The host names of the members given each DOS path (upper case) so far.
  std::map<std::string, std::set<std::string>> given_;
};

// parts[0]\parts[1]\... of the first `count` parts.
std::string Join(const std::vector<std::string>& parts, std::size_t count);

}  // namespace platform::programs::extract
