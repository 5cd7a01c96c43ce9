// SPDX-License-Identifier: MIT
// lha e: writes the archive's members (or the one named) under the current directory. The
// members are decoded in parallel: where no file has a member's name, the worker writes it
// there itself, a temporary file until its CRC matched (removed otherwise, and after a kill);
// otherwise into a fresh temporary file, put in place in archive order after the question (a
// read-only file is never replaced). Messages come in archive order.
#include <sys/resource.h>

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/name_set.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/names.h"
#include "platform/programs/archiver/archive_progress.h"
#include "platform/programs/archiver/console_owner.h"
#include "platform/programs/archiver/dos_source.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/archiver/member_names.h"
#include "platform/programs/archiver/worker_pool.h"
#include "platform/programs/common/messages.h"
#include "platform/programs/common/temp_file.h"
#include "platform/shell/ask_letter.h"

namespace platform::programs {

namespace {

// Members handed out ahead of the one awaited: enough that one large member does not hold up
// the threads (their data goes to files, not memory), bounded for the open futures and for the
// files they keep open while they wait for their turn (a member whose target exists holds its
// temporary file): a quarter of the files the process may open, as a desktop's usual limit is
// 1,024, and at most 256, which keeps 15 threads as busy as 4,096 did for 3 MB less.
std::size_t MembersAhead() {
  constexpr std::size_t kMost = 256;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMost;
  return std::clamp<std::size_t>(limit.rlim_cur / 4, 16, kMost);
}

std::string Join(const std::vector<std::string>& parts, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += (i == 0 ? "" : "\\") + parts[i];
  return path;
}

// A member's data, decoded into its temporary file by a worker.
struct Decoded {
  std::unique_ptr<TempFile> temp;  // still to be put in place
  bool placed = false;             // put in place by the worker
  // Why it was not decoded: damaged data (an LzhError) or a DOS error, handled as the console's
  // thread sees fit.
  std::exception_ptr error;
};

// The archive open once more, read as a source of bytes.
struct ArchiveHandle {
  ArchiveHandle(dos::Dos& dos, dos::Handle handle) : file(dos, handle), bytes(file) {}
  DosFile file;
  DosSource bytes;
};

// The archive the command opened, opened again for the workers: a handle serves one member at a
// time and then the next, so that a member costs no open of its own.
class ArchiveHandles {
 public:
  ArchiveHandles(dos::Dos& dos, dos::FileOrigin archive)
      : dos_(dos), archive_(std::move(archive)) {}

  // A free handle, or a new one. The archive on its own diskette: never a file of the same name
  // on another diskette put in meanwhile.
  std::unique_ptr<ArchiveHandle> Take() {
    {
      const std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        auto file = std::move(free_.back());
        free_.pop_back();
        return file;
      }
    }
    return std::make_unique<ArchiveHandle>(dos_, dos_.Reopen(archive_, dos::Access::kRead));
  }
  // Given back after a member read to its end; one that failed is closed instead.
  void Give(std::unique_ptr<ArchiveHandle> file) {
    const std::lock_guard lock(mutex_);
    free_.push_back(std::move(file));
  }

 private:
  dos::Dos& dos_;
  dos::FileOrigin archive_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<ArchiveHandle>> free_;
};

// With `new_target`, a target no file had when the member was handed out: the worker puts
// the file there itself unless one has come meanwhile. The archive's bytes it reads are
// counted in `progress`.
Decoded Decode(dos::Dos& dos, ArchiveHandles& archive, const MemberInfo& listed,
               const std::string& folder, const std::optional<Destination>& new_target,
               ArchiveProgress& progress) {
  Decoded decoded;
  try {
    auto file = archive.Take();
    std::unique_ptr<TempFile> temp;
    bool at_target = false;
    {
      CountedSource counted(file->bytes, listed.header_offset, listed.end_offset, progress);
      MemberData data(counted, listed);
      // Made at its target where no file has the name: no rename, no temporary folder.
      if (new_target) temp = TempFile::AtTarget(dos, *new_target);
      at_target = temp != nullptr;
      if (!temp) temp = std::make_unique<TempFile>(dos, folder);
      if (dos.OnSlowMedium(temp->file().handle())) progress.Slow();
      // One per thread, for every member it decodes; left unfilled: the decoder writes it
      // before it is read.
      constexpr std::size_t kChunk = 1 << 16;
      thread_local const std::unique_ptr<char[]> buffer(new char[kChunk]);
      while (std::size_t n = data.Read(std::span<char>(buffer.get(), kChunk)))
        temp->file().Write(std::string_view(buffer.get(), n));
    }
    archive.Give(std::move(file));
    // Set as the file is closed; it goes with the file when it is renamed.
    dos.StampUnixTime(temp->file().handle(), listed.unix_time);
    temp->file().Close();
    if (at_target) temp->Keep();
    decoded.placed = at_target || (new_target && temp->PutInPlaceOfNone(*new_target));
    if (!decoded.placed) decoded.temp = std::move(temp);
  } catch (...) {
    decoded.error = std::current_exception();
  }
  return decoded;
}

// A file member on its way: decoded by the workers, put in place in order.
struct Pending {
  std::future<Decoded> decoded;  // with a worker
  std::optional<Decoded> ready;  // or decoded already
  std::string target;            // as shown
  std::optional<Destination> to;
  std::string display;
  std::string claim;  // the target's name while it is taken for this member alone
};

class Extractor {
 public:
  Extractor(shell::ProgramContext& context, const LhaCommand& command, dos::FileOrigin archive,
            ArchiveProgress& progress)
      : context_(context),
        progress_(progress),
        command_(command),
        archive_(context.dos, std::move(archive)),
        wanted_(dos::UpperCase(command.rest)),
        owner_(context.dos, [&progress] { progress.Tick(); }),
        pool_(UsableCores() > 1 ? std::make_unique<WorkerPool>(UsableCores()) : nullptr) {}
  ~Extractor() { owner_.Close(); }
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;

  // Checks the member, chooses where it goes and hands it to the workers; folders are made
  // here. Waits for the oldest members when too many are on their way.
  void Extract(const MemberInfo& info) {
    const bool file = !info.directory && !info.link;
    std::string name;
    if (file) {
      name = names_.Next(StoredFileName(info.path));
      if (!wanted_.empty() && name != wanted_) return;
      found_ = true;
    } else if (!wanted_.empty()) {
      if (info.link) links_.push_back(info.path);
      return;
    }
    auto parts = SafeComponents(info, file);
    if (!parts) return;
    if (!command_.paths) parts = std::vector<std::string>{parts->back()};
    Pending pending;
    pending.display = DisplayPath(info.path);
    std::optional<Destination> new_target;
    try {
      if (info.directory) {
        MakeFolders(*parts, parts->size());
        folder_times_.emplace_back(Join(*parts, parts->size()), info.unix_time);
        return;
      }
      new_target = Choose(info, *parts, name, pending);
    } catch (const DosError& error) {
      return Refused(pending.display, error, !info.directory);
    }
    if (!info.known_method) {
      // Said in its turn; no worker need look at it.
      Decoded unknown;
      unknown.error = std::make_exception_ptr(LzhError("unknown method " + info.method));
      pending.ready = std::move(unknown);
    } else if (pool_) {
      pending.decoded = pool_->Submit([&owner = owner_, &dos = context_.dos, &archive = archive_,
                                       &progress = progress_, listed = info,
                                       folder = TempFolderFor(*parts, new_target), new_target] {
        return owner.Retrying(
            [&] { return Decode(dos, archive, listed, folder, new_target, progress); },
            [](const Decoded& decoded) { return decoded.error != nullptr; });
      });
    } else {
      // One core: decoded here, with no hand-off to a thread that would only take turns.
      pending.ready = Decode(context_.dos, archive_, info, TempFolderFor(*parts, new_target),
                             new_target, progress_);
    }
    pending_.push_back(std::move(pending));
    // On one core each is done with at once.
    while (pending_.size() > (pool_ ? ahead_ : 0)) PutInPlace();
  }

  // The member's path as safe DOS components; nothing, and that said, for an unsafe path or a
  // link. The header's own bytes must be safe as well as the name the library made of them.
  std::optional<std::vector<std::string>> SafeComponents(const MemberInfo& info, bool file) {
    auto safe = SafeDosComponents(info.path, file);
    if (!safe || !SafeDosComponents(info.stored, file) || ThroughLink(info.path)) {
      if (!info.directory) ++not_extracted_;
      Say(context_, DisplayPath(info.stored.empty() ? info.path : info.stored) +
                        ": unsafe path, not extracted");
      return std::nullopt;
    }
    if (info.link) {
      links_.push_back(info.path);
      ++not_extracted_;
      Say(context_, DisplayPath(info.path) + ": a link, not extracted");
      return std::nullopt;
    }
    if (safe->rooted && !told_rooted_) {
      Say(context_, "Leading \\ and drive letters removed from member names");
      told_rooted_ = true;
    }
    return std::move(safe->components);
  }

  // Makes the file member's folders and chooses its destination (into `pending`); gives the
  // destination again when no file has its name, for the worker to put the file there itself.
  // Decided here, in archive order: a later member of the same name finds it taken.
  std::optional<Destination> Choose(const MemberInfo& info, const std::vector<std::string>& parts,
                                    const std::string& short_name, Pending& pending) {
    const std::string folder = Join(parts, parts.size() - 1);
    MakeFolders(parts, parts.size() - 1);
    pending.target = Join(parts, parts.size());
    pending.to = DestinationOf(folder, parts.back(), info.path, pending.display, short_name);
    if (pending.to->host_name.empty()) pending.target = pending.to->path;
    const std::string key =
        dos::UpperCase(pending.to->host_name.empty() ? NameOf(pending.to->path) : parts.back());
    if (MayExist(dos::UpperCase(folder), key)) return std::nullopt;
    pending.claim = dos::InFolder(dos::UpperCase(folder), key);
    claimed_.insert(pending.claim);
    return pending.to;
  }

  // A name no DOS path holds goes to the host under that very name; where the medium keeps
  // only 8.3 names (a diskette), under the member's 8.3 name, and that is said.
  Destination DestinationOf(const std::string& folder, const std::string& dos_name,
                            const std::string& stored, const std::string& display,
                            const std::string& short_name) {
    if (DosHoldsName(dos_name) && DosHoldsHostName(StoredHostName(stored)))
      return Destination(dos::InFolder(folder, dos_name));
    if (context_.dos.HoldsHostNames(folder)) return Destination(folder, StoredHostName(stored));
    Say(context_, display + ": a name DOS cannot give back, extracted as " + short_name);
    return Destination(dos::InFolder(folder, short_name));
  }

  // Temporary files go into a folder of their own where one can be made, else beside their
  // target. A member whose target no file has is made there itself: it needs a temporary file
  // only where a file comes meanwhile, and that one goes beside the target, so that extracting
  // into a folder of new names makes no temporary folder at all.
  std::string TempFolderFor(const std::vector<std::string>& parts,
                            const std::optional<Destination>& new_target) {
    if (new_target) return Join(parts, parts.size() - 1);
    if (!tried_temp_folder_) {
      tried_temp_folder_ = true;
      try {
        temp_folder_.emplace(context_.dos, "");
      } catch (const DosError&) {
        // A full root directory or medium: beside the targets, then.
      }
    }
    return temp_folder_ ? temp_folder_->path() : Join(parts, parts.size() - 1);
  }

  // The members still on their way, in order; then the folders get their times, which the
  // files put into them since have changed.
  void Finish() {
    try {
      while (!pending_.empty()) PutInPlace();
    } catch (...) {
      Abandon();
      throw;
    }
    for (const auto& [folder, time] : folder_times_) {
      try {
        context_.dos.SetUnixTime(folder, time);
      } catch (const DosError&) {
        // A folder whose time cannot be set keeps the one it has; its files are all there.
      }
    }
  }

  // After an error that ends the extraction: the members a worker has put in place already
  // are said, for every file written is named; the others are dropped, and counted as not
  // extracted.
  void Abandon() {
    while (!pending_.empty()) {
      Pending pending = std::move(pending_.front());
      pending_.pop_front();
      claimed_.erase(pending.claim);
      try {
        if (Outcome(pending).placed) {
          Say(context_, "Melting  " + pending.target);
        } else {
          ++not_extracted_;
        }
      } catch (...) {
        // The console or a worker failed as well: what is said stops here.
        not_extracted_ += 1 + static_cast<int>(pending_.size());
        pending_.clear();
      }
    }
  }

  bool found() const { return found_; }
  // Files and links that were to be extracted and are not.
  int not_extracted() const { return not_extracted_; }

  // Whether a member not reached would have been extracted.
  bool Counts(const MemberInfo& info) {
    if (info.directory) return false;
    if (wanted_.empty()) return true;
    return !info.link && names_.Next(StoredFileName(info.path)) == wanted_;
  }

 private:
  bool ThroughLink(const std::string& path) const {
    for (const std::string& link : links_) {
      if (path.size() > link.size() && path.compare(0, link.size(), link) == 0 &&
          path[link.size()] == '/')
        return true;
    }
    return false;
  }

  void MakeFolders(const std::vector<std::string>& parts, std::size_t count) {
    for (std::size_t i = 1; i <= count; ++i) {
      const std::string folder = Join(parts, i);
      if (!folders_.insert(dos::UpperCase(folder)).second) continue;
      const auto stat = context_.dos.Stat(folder);
      if (!stat) {
        context_.dos.MakeDirectory(folder);
        listed_[dos::UpperCase(folder)];  // new, so empty
      } else if (!(stat->attributes & dos::attr::kDirectory)) {
        throw DosError(doserr::kPathNotFound, folder);
      }
    }
  }

  bool Overwrite(const std::string& target) {
    if (all_) return true;
    context_.console.WriteGlyphs(target);
    context_.console.Write(" exists. Overwrite? [Y/N/A] ");
    const char answer = shell::AskLetter(context_.console, "YNA");
    all_ = answer == 'A';
    return answer != 'N';
  }

  static std::string NameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

  // Whether a file may stand as `name` (upper case) in `folder`: the folder's names as listed
  // once, the folders made since and the targets of members on their way. A file put in place
  // since is not known here: its worker finds the name taken, and the member goes in its turn,
  // with the question.
  bool MayExist(const std::string& folder, const std::string& name) {
    const std::string path = dos::InFolder(folder, name);
    if (claimed_.count(path) || folders_.count(path)) return true;
    auto names = listed_.find(folder);
    if (names == listed_.end()) {
      NameSet listed;
      const std::string pattern = folder.empty() ? std::string("*.*") : folder + "\\*.*";
      constexpr std::uint8_t kAll = dos::attr::kHidden | dos::attr::kSystem | dos::attr::kDirectory;
      for (const dos::DirEntry& entry : context_.dos.Find(pattern, kAll)) {
        listed.Insert(entry.name);
        listed.Insert(entry.long_name);
      }
      names = listed_.emplace(folder, std::move(listed)).first;
    }
    return names->second.Contains(name);
  }

  // A full disk or a drive not ready ends the extraction; other DOS errors only this member.
  void Refused(const std::string& display, const DosError& error, bool file = true) {
    if (file) ++not_extracted_;
    if (error.code() == doserr::kDiskFull || error.code() == doserr::kNotReady) throw error;
    Say(context_, display + ": " + DosMessage(error) + ", not extracted");
  }

  Decoded Outcome(Pending& pending) {
    return pending.ready ? std::move(*pending.ready) : owner_.Get(pending.decoded);
  }

  // The oldest member on its way: waited for, then put in place or reported.
  void PutInPlace() {
    Pending pending = std::move(pending_.front());
    pending_.pop_front();
    claimed_.erase(pending.claim);
    Decoded decoded = Outcome(pending);
    try {
      if (decoded.error) std::rethrow_exception(decoded.error);
      // A new target was taken by the worker; an existing one is replaced only when the user says
      // so.
      if (!decoded.placed) {
        if (const auto existing = StatDestination(context_.dos, *pending.to)) {
          if (existing->attributes & dos::attr::kReadOnly)
            throw DosError(doserr::kAccessDenied, pending.target);
          if (!Overwrite(pending.target)) return;
        }
        decoded.temp->PutInPlace(*pending.to);
      }
    } catch (const LzhError& error) {
      ++not_extracted_;
      return Say(context_, pending.target + ": " + error.what() + ", not extracted");
    } catch (const DosError& error) {
      return Refused(pending.display, error);
    }
    Say(context_, "Melting  " + pending.target);
  }

  shell::ProgramContext& context_;
  ArchiveProgress& progress_;
  const LhaCommand& command_;
  ArchiveHandles archive_;  // before the pool: closed once the workers are gone
  std::string wanted_;
  ShortNames names_;
  std::vector<std::string> links_;
  std::set<std::string> folders_;          // made or found already, upper case
  std::map<std::string, NameSet> listed_;  // by folder, upper case; empty for one made here
  std::set<std::string> claimed_;          // targets (upper case) of members on their way
  bool all_ = false;
  bool found_ = false;
  bool told_rooted_ = false;
  int not_extracted_ = 0;
  std::vector<std::pair<std::string, std::int64_t>> folder_times_;  // folder members' times
  ConsoleOwner owner_;
  bool tried_temp_folder_ = false;
  // Before the pool: removed once every temporary file in it is gone.
  std::optional<TempFolder> temp_folder_;
  std::unique_ptr<WorkerPool> pool_;  // none on one core
  std::size_t ahead_ = MembersAhead();
  // After the pool: results not taken are dropped (and their files removed) before the
  // threads are joined.
  std::deque<Pending> pending_;
};

// A full disk or a drive not ready has ended the extraction: nothing after the member it met
// is extracted. Says how many files are not, and gives that count as the exit code.
int Stopped(shell::ProgramContext& context, Extractor& extractor, LzhReader& reader,
            const DosError& error) {
  extractor.Abandon();
  int left = 0;
  try {
    MemberInfo info;
    while (reader.Next(info)) left += extractor.Counts(info) ? 1 : 0;
  } catch (const LzhError&) {
    // Counted as far as the headers could be read.
  }
  const int not_extracted = std::max(1, extractor.not_extracted() + left);
  Say(context, DosMessage(error) + ": " + std::to_string(not_extracted) +
                   (not_extracted == 1 ? " file" : " files") + " not extracted");
  return shell::exitcode::Counted(not_extracted);
}

}  // namespace

int LhaExtract(shell::ProgramContext& caller, const LhaCommand& command) {
  return WithArchive(caller, command, [&](LzhReader& reader, DosFile& archive) {
    ArchiveProgress progress(caller);
    shell::ProgramContext& context = progress.context();
    progress.Begin("Extracting " + ArchiveName(command), archive.Size(),
                   context.dos.OnSlowMedium(archive.handle()));
    Extractor extractor(context, command, context.dos.OriginOf(archive.handle()), progress);
    MemberInfo info;
    try {
      // The workers' count is shown while the headers are read, too.
      for (; reader.Next(info); progress.Tick()) extractor.Extract(info);
    } catch (const LzhError&) {
      // A damaged header ends the listing: the members before it are still extracted.
      extractor.Finish();
      throw;
    } catch (const DosError& error) {
      return Stopped(context, extractor, reader, error);
    } catch (...) {
      extractor.Abandon();
      throw;
    }
    try {
      extractor.Finish();
    } catch (const DosError& error) {
      return Stopped(context, extractor, reader, error);
    }
    progress.Complete();
    if (!command.rest.empty() && !extractor.found()) {
      Say(context, command.rest + ": not found in " + command.archive);
      return shell::exitcode::kNothingFound;
    }
    return shell::exitcode::Counted(extractor.not_extracted());
  });
}

}  // namespace platform::programs
