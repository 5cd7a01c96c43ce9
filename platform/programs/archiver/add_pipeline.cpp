// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/add_pipeline.h"

#include <algorithm>
#include <future>
#include <thread>

#include "platform/programs/archiver/lh5_encoder.h"
#include "platform/programs/archiver/lzh_header.h"
#include "platform/programs/common/crc.h"
#include "platform/programs/common/dos_file.h"
#include "platform/programs/common/messages.h"

namespace platform::programs::add {

Outcome<WholeFile> ReadAndCompress(dos::Dos& dos, const Source& source) {
  WholeFile whole;
  // Room for one byte more than the walk saw, to notice a file that has grown.
  std::vector<std::uint8_t> data(source.size + 1);
  try {
    DosFile in = DosFile::Open(dos, source.dos_path);
    whole.size = in.ReadFull(std::span<char>(reinterpret_cast<char*>(data.data()), data.size()));
    if (whole.size > source.size) {
      data.resize(kPieceBytes + 1);
      whole.size += in.ReadFull(std::span<char>(reinterpret_cast<char*>(data.data()) + whole.size,
                                                data.size() - whole.size));
    }
  } catch (const DosError& error) {
    return Refusal{DosMessage(error) + ": not archived"};
  }
  if (whole.size > kPieceBytes)
    return Refusal{source.display + " changed while it was read, not archived"};
  data.resize(whole.size);
  whole.crc = Crc16(0, data);
  whole.bits = CompressLh5(data);
  if ((whole.bits.bit_count() + 7) / 8 >= whole.size) {
    whole.stored = true;
    whole.bits = BitStream();
    whole.raw = std::move(data);
  }
  return whole;
}

namespace {

// What an item of `bytes` read may hold: its bytes and, once compressed, about as many again.
std::size_t Held(std::size_t bytes) { return 2 * bytes + 1024; }

}  // namespace

// Each thread has a piece in hand and one more waits, done, for the writer: enough to keep the
// threads busy while the writer takes the pieces in order.
Pipeline::Pipeline(shell::ProgramContext& context, ArchiveWriter& writer, unsigned threads,
                   ConsoleOwner& owner)
    : context_(context),
      writer_(writer),
      owner_(owner),
      limit_(threads == 1 ? 2 : std::min<std::size_t>(8 * threads, kMaxInFlight)),
      budget_(Held(kPieceBytes + kLh5History) * (threads == 1 ? 1 : threads + 1)),
      pool_(threads == 1 ? nullptr : std::make_unique<WorkerPool>(threads)) {}

Pipeline::~Pipeline() { owner_.Close(); }

void Pipeline::Run(const Producer& produce) {
  std::thread reader([&] {
    try {
      std::size_t index = 0;
      produce([&](const Source& source) {
        if (!Stopped()) QueueMember(index++, std::make_shared<const Source>(source));
      });
    } catch (...) {
      const std::lock_guard lock(mutex_);
      error_ = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  });
  try {
    while (auto item = Pop()) {
      owner_.Await(item->whole);
      owner_.Await(item->bits);
      writer_.Take(*item);
    }
  } catch (...) {
    Stop();
    owner_.Close();
    reader.join();
    throw;
  }
  reader.join();
  if (error_) std::rethrow_exception(error_);
}

void Pipeline::QueueMember(std::size_t index, const std::shared_ptr<const Source>& shared) {
  const Source& source = *shared;
  if (source.unreadable) {
    Push(Item::Message(index, source.display + " is a folder that cannot be read: not archived"));
    return;
  }
  if (source.directory) {
    Push(Item::Of(Item::Kind::kNoData, index, shared));
    return;
  }
  if (source.special) {
    Push(Item::Message(index, source.display + " is a FIFO, socket or device: not archived"));
    return;
  }
  if (source.link) {
    // The header's name field holds the link's name and its text split at the first '|'.
    if (source.stored.back().find(lzh::kLinkSeparator) != std::string::npos) {
      Push(Item::Message(index, source.display +
                                    " is a link whose name holds '|', which no LZH header "
                                    "keeps: not archived"));
      return;
    }
    Push(Item::Of(Item::Kind::kNoData, index, shared));
    return;
  }
  if (source.size > kLargestMember) return TooLarge(index, source);
  if (source.size <= kPieceBytes) {
    Item item = Item::Of(Item::Kind::kWhole, index, shared);
    item.held = Held(source.size);
    auto job = [&dos = context_.dos, &owner = owner_, shared] {
      return owner.Retrying([&] { return ReadAndCompress(dos, *shared); });
    };
    item.whole = pool_ ? pool_->Submit(job) : std::async(std::launch::deferred, job);
    Push(std::move(item));
    return;
  }
  std::uint16_t crc = 0;
  std::uint64_t size = 0;
  // Each piece carries the end of the one before, for its matches to reach into.
  std::vector<std::uint8_t> history;
  try {
    DosFile in = owner_.Retrying([&] { return DosFile::Open(context_.dos, source.dos_path); });
    while (const std::size_t n = owner_.Retrying([&] { return in.ReadFull(buffer_); })) {
      auto bytes = std::make_shared<std::vector<std::uint8_t>>(history);
      bytes->insert(bytes->end(), buffer_.begin(),
                    buffer_.begin() + static_cast<std::ptrdiff_t>(n));
      const std::size_t before = history.size();
      crc = Crc16(crc, std::span(*bytes).subspan(before));
      history.assign(
          bytes->end() - static_cast<std::ptrdiff_t>(std::min(kLh5History, bytes->size())),
          bytes->end());
      std::shared_ptr<const std::vector<std::uint8_t>> piece = std::move(bytes);
      size += n;
      if (size > kLargestMember) {
        Push(Item::Of(Item::Kind::kFailed, index));
        return TooLarge(index, source);
      }
      Item item = Item::Of(Item::Kind::kPiece, index, shared);
      item.size = n;
      item.held = Held(piece->size());
      auto job = [piece, before] { return CompressLh5(*piece, before); };
      item.bits = pool_ ? pool_->Submit(job) : std::async(std::launch::deferred, job);
      if (!Push(std::move(item))) return;
    }
  } catch (const DosError& error) {
    Push(Item::Of(Item::Kind::kFailed, index));
    Push(Item::Message(index, DosMessage(error) + ": not archived"));
    return;
  }
  Push(Item::End(index, shared, size, crc));
}

void Pipeline::TooLarge(std::size_t index, const Source& source) {
  Push(Item::Message(
      index,
      source.display + " is larger than 4 GiB, which LZH headers cannot hold: not archived"));
}

bool Pipeline::Push(Item item) {
  std::unique_lock lock(mutex_);
  // An item larger than the budget goes alone.
  changed_.wait(lock, [&] {
    return stopped_ || (queue_.size() < limit_ && (queue_.empty() || held_ + item.held <= budget_));
  });
  if (stopped_) return false;
  held_ += item.held;
  queue_.push_back(std::move(item));
  changed_.notify_all();
  return true;
}

std::optional<Item> Pipeline::Pop() {
  std::unique_lock lock(mutex_);
  while (
      !changed_.wait_for(lock, ConsoleOwner::kPoll, [&] { return closed_ || !queue_.empty(); })) {
    lock.unlock();
    owner_.Serve();
    lock.lock();
  }
  if (queue_.empty()) return std::nullopt;
  Item item = std::move(queue_.front());
  queue_.pop_front();
  held_ -= item.held;
  changed_.notify_all();
  return item;
}

void Pipeline::Stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

bool Pipeline::Stopped() {
  const std::lock_guard lock(mutex_);
  return stopped_;
}

}  // namespace platform::programs::add
