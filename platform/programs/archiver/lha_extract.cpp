// SPDX-License-Identifier: MIT
// lha e: writes the archive's members (or the one named) under the current directory. The
// members are decoded in parallel: where no file has a member's name, the worker writes it
// there itself, a temporary file until its CRC matched (removed otherwise, and after a kill);
// otherwise into a fresh temporary file, put in place in archive order after the question (a
// read-only file is never replaced). Messages come in archive order.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/names.h"
#include "platform/programs/archiver/archive_progress.h"
#include "platform/programs/archiver/decoding_pipeline.h"
#include "platform/programs/archiver/extract_plan.h"
#include "platform/programs/archiver/kept_listings.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/archiver/member_names.h"
#include "platform/programs/common/dos_file.h"
#include "platform/programs/common/messages.h"
#include "platform/programs/common/temp_file.h"
#include "platform/shell/ask_letter.h"

namespace platform::programs {

namespace {

using extract::Decoded;
using extract::Pending;

// The extraction on the console's thread: each member planned in archive order and handed to
// the pipeline, and each decoded one put in place or reported in that order.
class Extractor {
 public:
  Extractor(shell::ProgramContext& context, const LhaCommand& command, dos::FileOrigin archive,
            ArchiveProgress& progress)
      : context_(context),
        targets_(context.dos),
        planner_(context, command, targets_),
        pipeline_(context.dos, std::move(archive), progress) {}

  // Checks the member, chooses where it goes and hands it to the workers; folders are made
  // here. Waits for the oldest members when too many are on their way.
  void Extract(const MemberInfo& info) {
    std::string short_name;
    const auto parts = planner_.Components(info, short_name);
    if (!parts) return;
    const std::string display = DisplayPath(info.path);
    std::optional<extract::Target> target;
    if (info.link) return Link(info, *parts, display);
    try {
      if (info.directory) return planner_.MakeFolder(info, *parts);
      target = planner_.Choose(info, *parts, short_name);
    } catch (const DosError& error) {
      return Refused(display, error, !info.directory);
    }
    pipeline_.Submit(Pending(std::move(*target), display), info);
    // On one core each is done with at once.
    while (pipeline_.Full()) PutInPlace();
  }

  // The member asked for, as the archive's kept listing found it, with the links listed
  // before it.
  void ExtractListed(const MemberInfo& info, std::vector<std::string> links_before) {
    planner_.ExpectListed(std::move(links_before));
    Extract(info);
  }
  // With `listing`, the members planned go into it.
  void KeepListing(ArchiveListing* listing) { planner_.KeepListing(listing); }

  // The members still on their way, in order; then the folders get their times, which the
  // files put into them since have changed.
  void Finish() {
    try {
      while (!pipeline_.Empty()) PutInPlace();
    } catch (...) {
      Abandon();
      throw;
    }
    planner_.SetFolderTimes();
  }

  // After an error that ends the extraction: the members a worker has put in place already
  // are said, for every file written is named; the others are dropped, and counted as not
  // extracted.
  void Abandon() {
    while (!pipeline_.Empty()) {
      Pending pending = pipeline_.TakeOldest();
      targets_.Release(pending.target.claim);
      try {
        if (pipeline_.AwaitDecoded(pending).placed) {
          Say(context_, "Melting  " + pending.target.shown);
        } else {
          ++not_extracted_;
        }
      } catch (...) {
        // The console or a worker failed as well: what is said stops here.
        not_extracted_ += 1 + static_cast<int>(pipeline_.Size());
        pipeline_.Drop();
      }
    }
  }

  bool found() const { return planner_.found(); }
  // Files and links that were to be extracted and are not.
  int not_extracted() const { return planner_.refused() + not_extracted_; }
  bool PassOverUnreached(const MemberInfo& info) { return planner_.PassOverUnreached(info); }

 private:
  bool Overwrite(const std::string& target) {
    if (all_) return true;
    context_.console.WriteGlyphs(target);
    context_.console.Write(" exists. Overwrite? [Y/N/A] ");
    const char answer = shell::AskLetter(context_.console, "YNA");
    all_ = answer == 'A';
    return answer != 'N';
  }

  // A link member, made as the same link (its text as stored) once the members before it are
  // in place, so that one of the same name before it is met as an existing file. Its name is
  // kept taken: a file member after it of the same name replaces the link, never writes
  // through it.
  void Link(const MemberInfo& info, const SafePath& parts, const std::string& display) {
    if (!context_.dos.HoldsLinks("")) {
      ++not_extracted_;
      return Say(context_, display + ": a link, which drive " +
                               std::string(1, context_.dos.CurrentDrive()) +
                               ": cannot hold, not extracted");
    }
    while (!pipeline_.Empty()) PutInPlace();
    std::string shown = display;
    try {
      const extract::Target target = planner_.Choose(info, parts, parts.components.back());
      shown = target.shown;
      const auto existing = StatDestination(context_.dos, target.to);
      if (existing) {
        if (existing->attributes & (dos::attr::kReadOnly | dos::attr::kDirectory))
          throw DosError(doserr::kAccessDenied, shown);
        if (!Overwrite(shown)) return;
      }
      const bool host = !target.to.host_name.empty();
      context_.dos.MakeLink(host ? target.folder : target.to.path, target.to.host_name,
                            info.link_target, info.unix_time, existing.has_value());
    } catch (const DosError& error) {
      return Refused(display, error);
    }
    Say(context_, "Linking  " + shown + " -> " + DisplayPath(info.link_target));
  }

  // A full disk or a drive not ready ends the extraction; other DOS errors only this member.
  void Refused(const std::string& display, const DosError& error, bool file = true) {
    if (file) ++not_extracted_;
    if (error.code() == doserr::kDiskFull || doserr::Critical(error.code())) throw error;
    Say(context_, display + ": " + DosMessage(error) + ", not extracted");
  }

  // The oldest member on its way: waited for, then put in place or reported.
  void PutInPlace() {
    Pending pending = pipeline_.TakeOldest();
    targets_.Release(pending.target.claim);
    Decoded decoded = pipeline_.AwaitDecoded(pending);
    const std::string& shown = pending.target.shown;
    try {
      if (decoded.error) std::rethrow_exception(decoded.error);
      // A new target was taken by the worker; an existing one is replaced only when the user says
      // so.
      if (!decoded.placed) {
        auto existing = StatDestination(context_.dos, pending.target.to);
        if (pending.target.GoesToItsHostName(existing))
          existing = StatDestination(context_.dos, pending.target.to);
        if (existing) {
          if (existing->attributes & dos::attr::kReadOnly)
            throw DosError(doserr::kAccessDenied, shown);
          if (!Overwrite(shown)) return;
        }
        decoded.temp->PutInPlace(pending.target.to);
      }
    } catch (const LzhError& error) {
      ++not_extracted_;
      return Say(context_, shown + ": " + error.what() + ", not extracted");
    } catch (const DosError& error) {
      return Refused(pending.display, error);
    }
    Say(context_, "Melting  " + shown);
  }

  shell::ProgramContext& context_;
  extract::TargetNames targets_;
  extract::MemberPlanner planner_;
  bool all_ = false;
  int not_extracted_ = 0;  // besides the planner's refusals
  extract::DecodingPipeline pipeline_;
};

// A full disk or a drive not ready has ended the extraction: nothing after the member it met
// is extracted. Says how many files are not, and gives that count as the exit code. `reader`
// gives the members not reached; none for the one member a kept listing found.
int Stopped(shell::ProgramContext& context, Extractor& extractor, LzhReader* reader,
            const DosError& error) {
  extractor.Abandon();
  int left = 0;
  try {
    MemberInfo info;
    while (reader && reader->Next(info)) left += extractor.PassOverUnreached(info) ? 1 : 0;
  } catch (const LzhError&) {
    // Counted as far as the headers could be read.
  }
  const int not_extracted = std::max(1, extractor.not_extracted() + left);
  Say(context, DosMessage(error) + ": " + std::to_string(not_extracted) +
                   (not_extracted == 1 ? " file" : " files") + " not extracted");
  return shell::exitcode::Counted(not_extracted);
}

// The member named on the command line, where the listing kept of this very archive has it
// and its header is still the one listed; nothing otherwise, and the archive is walked.
std::optional<MemberInfo> ListedMember(KeptListings* kept, const ArchiveKey& key,
                                       const std::string& wanted, LzhReader& reader,
                                       std::vector<std::string>& links_before) {
  const ArchiveListing* listing = kept && !wanted.empty() ? kept->Find(key) : nullptr;
  const ArchiveListing::File* file = listing ? listing->Find(wanted) : nullptr;
  if (file == nullptr) return std::nullopt;
  auto member = MemberAt(reader.source(), file->header_offset);
  if (!member || ArchiveListing::Fingerprint(*member) != file->fingerprint) return std::nullopt;
  links_before = listing->LinksBefore(file->header_offset);
  return member;
}

}  // namespace

int LhaExtract(shell::ProgramContext& caller, const LhaCommand& command, KeptListings* kept) {
  return WithArchive(caller, command, [&](LzhReader& reader, DosFile& archive) {
    ArchiveProgress progress(caller);
    shell::ProgramContext& context = progress.context();
    progress.Begin("Extracting " + ArchiveName(command), archive.Size(),
                   context.dos.OnSlowMedium(archive.handle()));
    Extractor extractor(context, command, context.dos.OriginOf(archive.handle()), progress);
    const ArchiveKey key = KeyOf(context.dos, archive.handle(), archive.Size());
    std::vector<std::string> links_before;
    const std::optional<MemberInfo> listed =
        ListedMember(kept, key, dos::UpperCase(command.rest), reader, links_before);
    // A walk for one member keeps the listing for the next one to be named; a whole extraction
    // has no use for it.
    const bool keep = kept && !command.rest.empty() && !listed;
    ArchiveListing listing;
    if (keep) extractor.KeepListing(&listing);
    MemberInfo info;
    try {
      if (listed) {
        extractor.ExtractListed(*listed, std::move(links_before));
      } else {
        // The workers' count is shown while the headers are read, too.
        for (; reader.Next(info); progress.Tick()) extractor.Extract(info);
        // Kept only when the archive is still the one whose headers were walked.
        if (keep && KeyOf(context.dos, archive.handle(), archive.Size()) == key)
          kept->Keep(key, std::move(listing));
      }
    } catch (const LzhError&) {
      // A damaged header ends the listing: the members before it are still extracted.
      extractor.Finish();
      throw;
    } catch (const DosError& error) {
      return Stopped(context, extractor, listed ? nullptr : &reader, error);
    } catch (...) {
      extractor.Abandon();
      throw;
    }
    try {
      extractor.Finish();
    } catch (const DosError& error) {
      return Stopped(context, extractor, listed ? nullptr : &reader, error);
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
