// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/decoding_pipeline.h"

#include <sys/resource.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/programs/archiver/dos_source.h"

namespace platform::programs::extract {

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

// The archive open once more, read as a source of bytes.
struct ArchiveHandle {
  ArchiveHandle(dos::Dos& dos, dos::Handle handle) : file(dos, handle), bytes(file) {}
  DosFile file;
  DosSource bytes;
};

}  // namespace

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

namespace {

// Decodes the member into a temporary file in `folder`, or, with `new_target`, at that target
// itself where no file has come meanwhile. The archive's bytes it reads are counted in
// `progress`.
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
    if (listed.mode != 0) dos.StampHostMode(temp->file().handle(), listed.mode);
    temp->file().Close();
    if (at_target) temp->Keep();
    decoded.placed = at_target || (new_target && temp->PutInPlaceOfNone(*new_target));
    if (!decoded.placed) decoded.temp = std::move(temp);
  } catch (...) {
    decoded.error = std::current_exception();
  }
  return decoded;
}

}  // namespace

DecodingPipeline::DecodingPipeline(dos::Dos& dos, dos::FileOrigin archive,
                                   ArchiveProgress& progress)
    : dos_(dos),
      progress_(progress),
      archive_(std::make_unique<ArchiveHandles>(dos, std::move(archive))),
      owner_(std::make_unique<ConsoleOwner>(dos, [&progress] { progress.Tick(); })),
      pool_(UsableCores() > 1 ? std::make_unique<WorkerPool>(UsableCores()) : nullptr),
      ahead_(MembersAhead()) {}

DecodingPipeline::~DecodingPipeline() {
  owner_->Close();
  pending_.clear();
  pool_.reset();
  temp_folder_.reset();
  owner_.reset();
  archive_.reset();
}

void DecodingPipeline::Submit(Pending pending, const MemberInfo& listed) {
  if (!listed.known_method) {
    Decoded unknown;
    unknown.error = std::make_exception_ptr(LzhError("unknown method " + listed.method));
    pending.ready = std::move(unknown);
  } else if (pool_) {
    pending.decoded = pool_->Submit(
        [&owner = *owner_, &dos = dos_, &archive = *archive_, &progress = progress_, listed,
         folder = TempFolderFor(pending.target), new_target = pending.target.new_name] {
          return owner.Retrying(
              [&] { return Decode(dos, archive, listed, folder, new_target, progress); },
              [](const Decoded& decoded) { return decoded.error != nullptr; });
        });
  } else {
    pending.ready = Decode(dos_, *archive_, listed, TempFolderFor(pending.target),
                           pending.target.new_name, progress_);
  }
  pending_.push_back(std::move(pending));
}

// Temporary files go into a folder of their own where one can be made, else beside their
// target. A member whose target no file has is made there itself: it needs a temporary file
// only where a file comes meanwhile, and that one goes beside the target, so that extracting
// into a folder of new names makes no temporary folder at all.
std::string DecodingPipeline::TempFolderFor(const Target& target) {
  if (target.new_name) return target.folder;
  if (!tried_temp_folder_) {
    tried_temp_folder_ = true;
    try {
      temp_folder_.emplace(dos_, "");
    } catch (const DosError&) {
      // A full root directory or medium: beside the targets, then.
    }
  }
  return temp_folder_ ? temp_folder_->path() : target.folder;
}

Pending DecodingPipeline::TakeOldest() {
  Pending pending = std::move(pending_.front());
  pending_.pop_front();
  return pending;
}

Decoded DecodingPipeline::AwaitDecoded(Pending& pending) {
  return pending.ready ? std::move(*pending.ready) : owner_->Get(pending.decoded);
}

}  // namespace platform::programs::extract
