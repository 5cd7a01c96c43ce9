// SPDX-License-Identifier: MIT
// lha e's members on their way, in archive order: decoded in parallel by workers into their
// temporary files (or at their new targets), and handed back oldest first to be put in place.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/programs/archiver/archive_progress.h"
#include "platform/programs/archiver/console_owner.h"
#include "platform/programs/archiver/extract_plan.h"
#include "platform/programs/archiver/lzh_reader.h"
#include "platform/programs/archiver/worker_pool.h"
#include "platform/programs/common/temp_file.h"

namespace platform::programs::extract {

// A member's data, decoded into its temporary file by a worker.
struct Decoded {
  std::unique_ptr<TempFile> temp;  // still to be put in place
  bool placed = false;             // put in place by the worker
  // Why it was not decoded: damaged data (an LzhError) or a DOS error, handled as the console's
  // thread sees fit.
  std::exception_ptr error;
};

// A file member on its way: decoded by the workers, put in place in order.
struct Pending {
  Pending(Target chosen, std::string path) : target(std::move(chosen)), display(std::move(path)) {}
  Target target;
  std::string display;           // the member's path as shown
  std::future<Decoded> decoded;  // with a worker
  std::optional<Decoded> ready;  // or decoded already
};

class ArchiveHandles;

class DecodingPipeline {
 public:
  // For the archive at `archive`; the archive's bytes the workers read are counted in
  // `progress`, whose line is kept up while the console's thread waits.
  DecodingPipeline(dos::Dos& dos, dos::FileOrigin archive, ArchiveProgress& progress);
  // Ends what is on its way in the one order that is safe: the console answers no more (a
  // worker's question is answered Fail), the results not taken are dropped (their temporary
  // files removed), the workers are joined, then the folder of temporary files is removed, the
  // console is given back and the archive's handles are closed.
  ~DecodingPipeline();
  DecodingPipeline(const DecodingPipeline&) = delete;
  DecodingPipeline& operator=(const DecodingPipeline&) = delete;

  // Hands the member to a worker (on one core: decodes it at once, with no hand-off to a thread
  // that would only take turns). A target with a new name, one no file had when it was chosen,
  // is made by the worker itself unless a file has come meanwhile. A member of a method no
  // reader knows waits with its error, for no worker.
  void Submit(Pending pending, const MemberInfo& listed);
  // More members on their way than may be ahead of the one awaited (on one core: any).
  bool Full() const { return pending_.size() > (pool_ ? ahead_ : 0); }
  bool Empty() const { return pending_.empty(); }
  std::size_t Size() const { return pending_.size(); }
  // The oldest member on its way, out of the queue.
  Pending TakeOldest();
  // Waits for the member's decoding, answering the workers' questions meanwhile.
  Decoded AwaitDecoded(Pending& pending);
  // Drops every member still on its way.
  void Drop() { pending_.clear(); }

 private:
  // Where the temporary file of a member for `target` goes.
  std::string TempFolderFor(const Target& target);

  dos::Dos& dos_;
  ArchiveProgress& progress_;
  std::unique_ptr<ArchiveHandles> archive_;
  std::unique_ptr<ConsoleOwner> owner_;
  bool tried_temp_folder_ = false;
  std::optional<TempFolder> temp_folder_;
  std::unique_ptr<WorkerPool> pool_;  // none on one core
  std::size_t ahead_;
  std::deque<Pending> pending_;
};

}  // namespace platform::programs::extract
