// SPDX-License-Identifier: MIT
// lha a's reader thread and compressing threads, feeding the writer in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/programs/archiver/add_stream.h"
#include "platform/programs/archiver/archive_writer.h"
#include "platform/programs/archiver/console_owner.h"
#include "platform/programs/archiver/worker_pool.h"

namespace platform::programs::add {

// Reads and compresses a small file whole, or says why it is not archived; opening and reading
// it is part of the job, so that many small files are read in parallel too.
Outcome<WholeFile> ReadAndCompress(dos::Dos& dos, const Source& source);

// Reads the members in order on a thread of its own, hands their pieces to the compressing
// threads, and passes the results to the writer in the same order, with a bounded number of
// items and of their bytes in flight: what the items hold grows with the threads, not with
// the input. The reader's messages travel in the same stream, so the console hears from one
// thread only.
class Pipeline {
 public:
  Pipeline(shell::ProgramContext& context, ArchiveWriter& writer, unsigned threads,
           ConsoleOwner& owner);
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // `produce` hands every member to the function it is given, in order.
  using Producer = std::function<void(const std::function<void(const Source&)>&)>;

  void Run(const Producer& produce);

 private:
  // Puts the member's items in the stream: a small file as one job read and compressed whole,
  // a large one read here and compressed in pieces.
  void QueueMember(std::size_t index, const std::shared_ptr<const Source>& shared);
  void TooLarge(std::size_t index, const Source& source);
  // False when the writer has given up. Waits while the items in flight are too many or
  // hold too much for this one to join them.
  bool Push(Item item);
  // Answers the workers' questions while it waits.
  std::optional<Item> Pop();
  void Stop();
  bool Stopped();

  shell::ProgramContext& context_;
  ArchiveWriter& writer_;
  ConsoleOwner& owner_;
  std::size_t limit_;
  std::size_t budget_;  // bytes the items in flight may hold together
  std::size_t held_ = 0;
  // None for one thread: each piece is then compressed by the writer when it needs it.
  std::unique_ptr<WorkerPool> pool_;
  std::vector<char> buffer_ = std::vector<char>(kPieceBytes);
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  bool closed_ = false;
  bool stopped_ = false;
  std::exception_ptr error_;
};

}  // namespace platform::programs::add
