// SPDX-License-Identifier: MIT
// lha a: walks the source spec, compresses the members in parallel (pieces of large files
// too) and writes them in order beside the archive, which is put in place when whole.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/name_set.h"
#include "platform/core/text.h"
#include "platform/programs/archiver/add_pipeline.h"
#include "platform/programs/archiver/add_sources.h"
#include "platform/programs/archiver/archive_progress.h"
#include "platform/programs/archiver/archive_writer.h"
#include "platform/programs/archiver/dos_source.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/archiver/member_names.h"
#include "platform/programs/archiver/worker_pool.h"
#include "platform/programs/common/messages.h"
#include "platform/programs/common/temp_file.h"

namespace platform::programs {

namespace {

namespace exitcode = shell::exitcode;
using add::ArchiveWriter;
using add::LongFolderComponents;
using add::PathKey;
using add::Pipeline;
using add::Source;
using add::SplitSpec;
using add::Walker;

// Copies the members of the existing archive that no new member replaces (`replaced` holds
// the new members' PathKeys).
void CopyOldMembers(shell::ProgramContext& context, const std::string& archive,
                    const NameSet& replaced, ArchiveWriter& writer) {
  DosFile old = DosFile::Open(context.dos, archive);
  DosSource bytes(old);
  LzhReader reader(bytes);
  std::vector<std::pair<std::uint64_t, bool>> members;  // header offset, kept
  MemberInfo info;
  while (reader.Next(info)) {
    members.emplace_back(info.header_offset, !replaced.Contains(PathKey(info.path)));
  }
  members.emplace_back(reader.end_offset(), false);
  for (std::size_t i = 0; i + 1 < members.size(); ++i) {
    if (!members[i].second) continue;
    std::string raw(members[i + 1].first - members[i].first, '\0');
    bytes.ReadAt(members[i].first, raw);
    writer.WriteRaw(raw);
  }
}

std::string FolderOf(const std::string& full_path) {
  return std::string(SplitPath(full_path, "\\").folder);
}

// What the command line names: the archive, the folder to walk and the pattern, and the
// temporary file the archive is written into.
struct AddTarget {
  std::string archive;
  std::string folder;
  std::string pattern;
  std::vector<std::string> skip;  // full upper-case paths never archived
  std::unique_ptr<TempFile> temp;
  bool replacing = false;  // an archive is there: its members no new one replaces are kept
  bool slow = false;       // written onto a slow medium, where how far it has come is shown
};

// Resolves the command line; nothing, with its message said and `status` set, when it names
// no folder or the archive cannot be written.
std::optional<AddTarget> Resolve(shell::ProgramContext& context, const LhaCommand& command,
                                 int& status) {
  const auto spec = SplitSpec(command.rest);
  if (command.rest.empty() || !spec) {
    Say(context, "Invalid path - " + command.rest);
    status = exitcode::kUsage;
    return std::nullopt;
  }
  AddTarget target;
  target.pattern = spec->pattern;
  // A source on a drive or in a folder that is not there holds nothing to archive.
  status = exitcode::kNothingFound;
  try {
    target.archive = context.dos.FullPath(command.archive);
    RefuseReadOnly(context.dos, target.archive);
    for (const std::string& skipped : command.skipped)
      target.skip.push_back(dos::UpperCase(context.dos.FullPath(skipped)));
    target.folder = context.dos.FullPath(spec->folder.empty() ? "." : spec->folder);
    const bool root = target.folder.size() <= 3;  // the drive's root
    const auto stat = root ? std::nullopt : context.dos.Stat(target.folder);
    if (!root && (!stat || !(stat->attributes & dos::attr::kDirectory))) {
      Say(context, "Path not found - " + command.rest);
      return std::nullopt;
    }
    // The archive is written beside the old one and put in its place when whole.
    target.temp = std::make_unique<TempFile>(context.dos, FolderOf(target.archive));
  } catch (const DosError& error) {
    Say(context, DosMessage(error));
    const bool no_source =
        error.code() == doserr::kInvalidDrive || error.code() == doserr::kPathNotFound;
    if (!no_source) status = ExitCodeOf(error);
    return std::nullopt;
  }
  target.skip.push_back(dos::UpperCase(target.archive));
  target.skip.push_back(dos::UpperCase(context.dos.FullPath(target.temp->path())));
  return target;
}

// Walks the source pattern, handing each member on; without /x members keep their names only.
Pipeline::Producer Walk(shell::ProgramContext& context, const LhaCommand& command,
                        const AddTarget& target, ConsoleOwner& owner) {
  return [&context, &command, &target, &owner](const std::function<void(const Source&)>& emit) {
    const std::vector<std::string> base =
        command.paths ? StoredComponents(LongFolderComponents(context.dos, owner, target.folder))
                      : std::vector<std::string>{};
    Walker walker(context, owner, target.skip, [&](const Source& source) {
      if (command.paths) return emit(source);
      Source bare = source;
      bare.stored = {source.stored.back()};
      emit(bare);
    });
    walker.Walk(target.folder, base, target.pattern, command.paths);
  };
}

// What a walk ahead finds: the bytes of its files, for a line of progress that shows how much
// there is, and its members' PathKeys, which replace the old archive's members of those paths.
// Only these are held, not the members: the walk is made again to archive them.
struct Survey {
  std::uint64_t bytes = 0;
  NameSet paths;
};

// The walk ahead; nothing, with its message said and `status` set, when it finds no file.
std::optional<Survey> SurveyWalk(shell::ProgramContext& context, const LhaCommand& command,
                                 const Pipeline::Producer& walk, int& status) {
  Survey survey;
  bool any_file = false;
  try {
    walk([&](const Source& source) {
      survey.paths.Insert(PathKey(source.stored));
      if (source.directory) return;
      any_file = true;
      if (!source.link) survey.bytes += source.size;
    });
  } catch (const DosError& error) {
    Say(context, DosMessage(error));
    status = ExitCodeOf(error);
    return std::nullopt;
  }
  if (!any_file) {
    Say(context, "No files found - " + command.rest);
    status = exitcode::kNothingFound;
    return std::nullopt;
  }
  return survey;
}

// Writes the archive into the temporary file (the old archive's other members first, when
// it replaces some) and puts it in place; the exit status. With a survey made ahead, how far
// its bytes have come is counted in `progress`.
int Write(shell::ProgramContext& context, const LhaCommand& command, const AddOptions& options,
          AddTarget& target, ConsoleOwner& owner, const Pipeline::Producer& walk,
          const std::optional<Survey>& survey, ArchiveProgress& progress) {
  const unsigned threads = options.threads != 0 ? options.threads : UsableCores();
  TempFile& temp = *target.temp;
  int written = 0;
  int not_archived = 0;
  try {
    std::uint64_t length = 0;
    std::uint64_t high_water = 0;
    {
      ArchiveWriter writer(context, temp.file(), progress);
      Pipeline pipeline(context, writer, threads, owner);
      if (survey) {
        progress.Begin("Adding to " + ArchiveName(command), survey->bytes, target.slow);
        if (target.replacing) CopyOldMembers(context, target.archive, survey->paths, writer);
        // A member the survey did not find (a file made since) is left out of a replacing
        // archive: an old member of its path may have been kept.
        pipeline.Run([&](const std::function<void(const Source&)>& emit) {
          walk([&](const Source& source) {
            if (!target.replacing || survey->paths.Contains(PathKey(source.stored))) emit(source);
          });
        });
      } else {
        pipeline.Run(walk);
      }
      writer.Finish();
      progress.Complete();
      length = writer.position();
      high_water = writer.high_water();
      written = writer.written();
      not_archived = writer.not_archived();
    }
    temp.file().Close();
    if (high_water > length) CutFile(context.dos, temp.path(), length);
    if (written == 0 && !target.replacing) {
      if (not_archived > 0) return exitcode::Counted(not_archived);
      Say(context, "No files found - " + command.rest);
      return exitcode::kNothingFound;
    }
    temp.PutInPlace(target.archive);
  } catch (const LzhError& error) {
    Say(context, command.archive + " is not an LZH archive (" + error.what() + "): nothing added");
    return exitcode::kDamaged;
  } catch (const DosError& error) {
    Say(context, DosMessage(error) + ": archive not written");
    return ExitCodeOf(error);
  }
  return exitcode::Counted(not_archived);
}

}  // namespace

int LhaAdd(shell::ProgramContext& caller, const LhaCommand& command, const AddOptions& options) {
  int status = exitcode::kDone;
  auto target = Resolve(caller, command, status);
  if (!target) return status;
  ArchiveProgress progress(caller);
  shell::ProgramContext& context = progress.context();
  ConsoleOwner owner(context.dos, [&progress] { progress.Tick(); });
  const Pipeline::Producer walk = Walk(context, command, *target, owner);
  // A new archive is written while the walk goes on; onto a slow medium, or over an old
  // archive, after a walk ahead that finds how much there is and which old members go.
  std::optional<Survey> survey;
  target->replacing = context.dos.Stat(target->archive).has_value();
  target->slow = context.dos.OnSlowMedium(target->temp->file().handle());
  if (target->replacing || target->slow) {
    survey = SurveyWalk(context, command, walk, status);
    if (!survey) return status;
  }
  return Write(context, command, options, *target, owner, walk, survey, progress);
}

}  // namespace platform::programs
