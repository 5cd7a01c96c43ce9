// lha a: walks the source spec, compresses the members in parallel (pieces of large files
// too) and writes them in order beside the archive, which is put in place when whole.
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/text.h"
#include "platform/programs/archiver/add_pipeline.h"
#include "platform/programs/archiver/add_sources.h"
#include "platform/programs/archiver/archive_writer.h"
#include "platform/programs/archiver/dos_file.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/archiver/temp_file.h"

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

// Copies the members of the existing archive that no new member replaces.
void CopyOldMembers(shell::ProgramContext& context, const std::string& archive,
                    const std::vector<Source>& sources, ArchiveWriter& writer) {
  std::vector<std::string> replaced;
  for (const Source& source : sources) replaced.push_back(PathKey(source.stored));
  DosFile old = DosFile::Open(context.dos, archive);
  DosSource bytes(old);
  LzhReader reader(bytes);
  std::vector<std::pair<std::uint64_t, bool>> members;  // header offset, kept
  MemberInfo info;
  while (reader.Next(info)) {
    const bool kept =
        std::find(replaced.begin(), replaced.end(), PathKey(info.path)) == replaced.end();
    members.emplace_back(info.header_offset, kept);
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

}  // namespace

int LhaAdd(shell::ProgramContext& context, const LhaCommand& command, const AddOptions& options) {
  const auto spec = SplitSpec(command.rest);
  if (command.rest.empty() || !spec) {
    Say(context, "Invalid path - " + command.rest);
    return exitcode::kUsage;
  }
  std::string archive;
  std::string folder;
  std::vector<std::string> skip;
  std::unique_ptr<TempFile> temp;
  try {
    archive = context.dos.FullPath(command.archive);
    for (const std::string& skipped : command.skipped)
      skip.push_back(dos::UpperCase(context.dos.FullPath(skipped)));
    RefuseReadOnly(context.dos, archive);
    folder = context.dos.FullPath(spec->folder.empty() ? "." : spec->folder);
    const bool root = folder.size() <= 3;  // the drive's root
    const auto stat = root ? std::nullopt : context.dos.Stat(folder);
    if (!root && (!stat || !(stat->attributes & dos::attr::kDirectory))) {
      Say(context, "Path not found - " + command.rest);
      return exitcode::kNothingFound;
    }
    // The archive is written beside the old one and put in its place when whole.
    temp = std::make_unique<TempFile>(context.dos, FolderOf(archive));
  } catch (const DosError& error) {
    Say(context, DosMessage(error));
    // A source on a drive or in a folder that is not there holds nothing to archive.
    const bool no_source =
        error.code() == doserr::kInvalidDrive || error.code() == doserr::kPathNotFound;
    return no_source ? exitcode::kNothingFound : ExitCodeOf(error);
  }
  const std::string temp_path = context.dos.FullPath(temp->path());
  skip.push_back(dos::UpperCase(archive));
  skip.push_back(dos::UpperCase(temp_path));
  ConsoleOwner owner(context.dos);
  // Walks the source pattern, handing each member on; without /x members keep their names only.
  const Pipeline::Producer walk = [&](const std::function<void(const Source&)>& emit) {
    const std::vector<std::string> base =
        command.paths ? StoredComponents(LongFolderComponents(context.dos, owner, folder))
                      : std::vector<std::string>{};
    Walker walker(context, owner, skip, [&](const Source& source) {
      if (command.paths) return emit(source);
      Source bare = source;
      bare.stored = {source.stored.back()};
      emit(bare);
    });
    walker.Walk(folder, base, spec->pattern, command.paths);
  };
  const bool update = context.dos.Stat(archive).has_value();
  // Replacing members needs every new path before the old members are copied; a new archive
  // is written while the walk goes on.
  std::vector<Source> sources;
  if (update) {
    try {
      walk([&](const Source& source) { sources.push_back(source); });
    } catch (const DosError& error) {
      Say(context, DosMessage(error));
      return ExitCodeOf(error);
    }
    if (std::none_of(sources.begin(), sources.end(),
                     [](const Source& s) { return !s.directory; })) {
      Say(context, "No files found - " + command.rest);
      return exitcode::kNothingFound;
    }
  }
  const unsigned threads =
      options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  int written = 0;
  int not_archived = 0;
  try {
    std::uint64_t length = 0;
    std::uint64_t high_water = 0;
    {
      ArchiveWriter writer(context, temp->file());
      Pipeline pipeline(context, writer, threads, owner);
      if (update) {
        CopyOldMembers(context, archive, sources, writer);
        pipeline.Run([&](const std::function<void(const Source&)>& emit) {
          for (const Source& source : sources) emit(source);
        });
      } else {
        pipeline.Run(walk);
      }
      writer.Finish();
      length = writer.position();
      high_water = writer.high_water();
      written = writer.written();
      not_archived = writer.not_archived();
    }
    temp->file().Close();
    if (high_water > length) CutFile(context.dos, temp->path(), length);
    if (written == 0 && !update) {
      if (not_archived > 0) return exitcode::Counted(not_archived);
      Say(context, "No files found - " + command.rest);
      return exitcode::kNothingFound;
    }
    temp->PutInPlace(archive);
  } catch (const LzhError& error) {
    Say(context, command.archive + " is not an LZH archive (" + error.what() + "): nothing added");
    return exitcode::kDamaged;
  } catch (const DosError& error) {
    Say(context, DosMessage(error) + ": archive not written");
    return ExitCodeOf(error);
  }
  return exitcode::Counted(not_archived);
}

}  // namespace platform::programs
