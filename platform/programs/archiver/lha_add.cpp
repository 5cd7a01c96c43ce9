// lha a: walks the source spec, compresses the members in parallel (pieces of large files
// too) and writes them in order beside the archive, which is put in place when whole.
#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dos/names.h"
#include "platform/programs/archiver/crc.h"
#include "platform/programs/archiver/dos_file.h"
#include "platform/programs/archiver/lh5_encoder.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/archiver/lzh_header.h"
#include "platform/programs/archiver/member_names.h"
#include "platform/programs/archiver/worker_pool.h"

namespace platform::programs {

namespace {

// Large files are compressed in pieces of this size, in parallel.
constexpr std::size_t kPieceBytes = 1 << 20;
constexpr std::size_t kCopyBytes = 1 << 16;
constexpr std::size_t kFlushBytes = 1 << 20;
// Members or pieces read ahead of the writer: enough that a slow one at the head does not
// leave the threads idle, few enough that memory stays bounded (a piece is at most 1 MiB).
constexpr std::size_t kMaxInFlight = 64;
constexpr std::uint64_t kLargestMember = 0xFFFFFFFFu;
constexpr std::string_view kTempName = "LHA$$$.TMP";

struct Source {
  std::string dos_path;
  std::vector<std::string> stored;  // UTF-8 components
  std::string display;
  bool directory = false;
  std::uint64_t size = 0;
  std::int64_t unix_time = 0;
};

std::string JoinDos(const std::string& folder, std::string_view name) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == ':') return folder + std::string(name);
  return folder + "\\" + std::string(name);
}

std::string PathKey(const std::vector<std::string>& stored) {
  std::string key;
  for (const std::string& part : stored) key += (key.empty() ? "" : "/") + part;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

std::string PathKey(std::string stored_path) {
  while (!stored_path.empty() && stored_path.back() == '/') stored_path.pop_back();
  for (char& c : stored_path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return stored_path;
}

// "C:\DATA\SUB" to {"DATA", "SUB"}.
std::vector<std::string> FolderComponents(const std::string& full_path) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = full_path.find('\\') == std::string::npos ? 0 : full_path.find('\\') + 1;
       i < full_path.size(); ++i) {
    if (full_path[i] == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += full_path[i];
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The folder's components by their long names, as far as DOS knows them.
std::vector<std::string> LongFolderComponents(dos::Dos& dos, const std::string& full_path) {
  std::vector<std::string> parts = FolderComponents(full_path);
  std::string prefix = full_path.substr(0, full_path.find('\\') + 1);
  for (std::string& part : parts) {
    prefix += (prefix.back() == '\\' ? "" : "\\") + part;
    if (const auto entry = dos.Stat(prefix)) part = entry->long_name;
  }
  return parts;
}

struct Spec {
  std::string folder;
  std::string pattern;
};

std::optional<Spec> SplitSpec(const std::string& spec) {
  const std::size_t cut = spec.find_last_of("\\:");
  Spec parts;
  if (cut == std::string::npos) {
    parts.pattern = spec;
  } else {
    parts.folder = spec.substr(0, cut + 1);
    parts.pattern = spec.substr(cut + 1);
  }
  if (parts.pattern.empty()) parts.pattern = "*.*";
  if (dos::HasWildcards(parts.folder) || parts.pattern == "." || parts.pattern == "..") return std::nullopt;
  for (const std::string& part : FolderComponents("\\" + parts.folder)) {
    if (part == "..") return std::nullopt;
  }
  return parts;
}

// Finds the members of a spec and hands each to `emit`: the folder's matching files, then
// each subfolder (as a folder member) and its own members, depth first. `skip` holds full
// paths never archived (the archive and its temporary file).
class Walker {
 public:
  using Emit = std::function<void(const Source&)>;
  Walker(shell::ProgramContext& context, std::vector<std::string> skip, Emit emit)
      : context_(context), skip_(std::move(skip)), emit_(std::move(emit)) {}

  void Walk(const std::string& folder, const std::vector<std::string>& stored, const std::string& pattern,
            bool recurse) {
    constexpr std::uint8_t kFiles = dos::attr::kHidden | dos::attr::kSystem;
    const std::string full_folder = context_.dos.FullPath(folder);
    for (const dos::DirEntry& entry : context_.dos.Find(JoinDos(folder, pattern), kFiles)) {
      if (entry.attributes & (dos::attr::kDirectory | dos::attr::kVolume)) continue;
      const std::string full = dos::UpperCase(JoinDos(full_folder, entry.name));
      if (std::find(skip_.begin(), skip_.end(), full) != skip_.end()) continue;
      emit_(Make(folder, stored, entry, false));
    }
    if (!recurse) return;
    for (const dos::DirEntry& entry : context_.dos.Find(JoinDos(folder, "*.*"), kFiles | dos::attr::kDirectory)) {
      if (!(entry.attributes & dos::attr::kDirectory) || entry.name == "." || entry.name == "..") continue;
      const Source source = Make(folder, stored, entry, true);
      emit_(source);
      Walk(source.dos_path, source.stored, pattern, true);
    }
  }

 private:
  static Source Make(const std::string& folder, const std::vector<std::string>& stored, const dos::DirEntry& entry,
                     bool directory) {
    Source source;
    source.dos_path = JoinDos(folder, entry.name);
    source.stored = stored;
    source.stored.push_back(StoredComponents({entry.long_name}).front());
    source.directory = directory;
    source.size = entry.size;
    source.unix_time = entry.unix_time;
    std::string joined;
    for (const std::string& part : source.stored) joined += (joined.empty() ? "" : "/") + part;
    source.display = DisplayPath(joined);
    return source;
  }

  shell::ProgramContext& context_;
  std::vector<std::string> skip_;
  Emit emit_;
};

// One unit of the ordered stream of work: a piece of a member's compressed data, the end of
// a member, or a member given up.
// A small file read and compressed in one job.
struct WholeFile {
  BitStream bits;
  bool stored = false;             // compressing did not make it smaller: `raw` is kept
  std::vector<std::uint8_t> raw;
  std::uint64_t size = 0;
  std::uint16_t crc = 0;
  std::string problem;  // why it was not archived, "" when it was read whole
};

struct Item {
  enum class Kind { kPiece, kEnd, kWhole, kFailed, kDirectory, kMessage } kind = Kind::kPiece;
  std::size_t member = 0;  // members are numbered in order
  std::shared_ptr<const Source> source;
  std::future<BitStream> bits;
  std::future<WholeFile> whole;
  std::uint64_t size = 0;
  std::uint16_t crc = 0;
  std::string message;

  static Item Of(Kind kind, std::size_t member, std::shared_ptr<const Source> source = nullptr) {
    Item item;
    item.kind = kind;
    item.member = member;
    item.source = std::move(source);
    return item;
  }
  static Item End(std::size_t member, std::shared_ptr<const Source> source, std::uint64_t size, std::uint16_t crc) {
    Item item = Of(Kind::kEnd, member, std::move(source));
    item.size = size;
    item.crc = crc;
    return item;
  }
  static Item Message(std::size_t member, std::string text) {
    Item item = Of(Kind::kMessage, member);
    item.message = std::move(text);
    return item;
  }
};

// Writes the archive file in order: member headers are written first and completed when the
// member's data is whole.
class ArchiveWriter {
 public:
  ArchiveWriter(shell::ProgramContext& context, DosFile& file) : context_(context), file_(file) {}

  // Appends at the current position; written to the file in large writes.
  void WriteRaw(const std::string& bytes) {
    pending_ += bytes;
    position_ += bytes.size();
    high_water_ = std::max(high_water_, position_);
    if (pending_.size() >= kFlushBytes) Flush();
  }

  void Flush() {
    if (pending_.empty()) return;
    file_.Write(pending_);
    pending_.clear();
  }

  void Directory(const Source& source) {
    MemberHeader header;
    header.method = "-lhd-";
    header.path = source.stored;
    header.unix_time = source.unix_time;
    WriteRaw(EncodeLevel2(header));
    ++written_;
  }

  void Take(Item& item) {
    switch (item.kind) {
      case Item::Kind::kDirectory:
        return Directory(*item.source);
      case Item::Kind::kMessage:
        return Say(context_, item.message);
      case Item::Kind::kWhole:
        return Whole(*item.source, item.whole.get());
      default:
        break;
    }
    const bool begun = open_ && current_ == item.member;
    if (item.kind == Item::Kind::kFailed && !begun) return;
    if (!begun) Begin(item.member, *item.source);
    if (item.kind == Item::Kind::kPiece) {
      bits_.Append(item.bits.get());
      WriteRaw(bits_.TakeBytes());
    } else if (item.kind == Item::Kind::kEnd) {
      End(*item.source, item.size, item.crc);
    } else {
      Drop();
    }
  }

  // A small file, compressed whole: header and data in one write.
  void Whole(const Source& source, WholeFile whole) {
    if (!whole.problem.empty()) return Say(context_, whole.problem);
    MemberHeader header;
    header.path = source.stored;
    header.unix_time = source.unix_time;
    header.original_size = static_cast<std::uint32_t>(whole.size);
    header.crc = whole.crc;
    std::string data;
    if (whole.stored) {
      header.method = "-lh0-";
      data.assign(whole.raw.begin(), whole.raw.end());
    } else {
      data = whole.bits.Finish();
    }
    header.packed_size = static_cast<std::uint32_t>(data.size());
    WriteRaw(EncodeLevel2(header) + data);
    ++written_;
    Report(header, source);
  }

  void Report(const MemberHeader& header, const Source& source) {
    Say(context_, (header.method == "-lh0-" ? "Storing  " : "Freezing ") + source.display);
  }

  void Finish() {
    WriteRaw(std::string(1, kEndOfArchive));
    Flush();
  }
  std::uint64_t position() const { return position_; }
  std::uint64_t high_water() const { return high_water_; }
  int written() const { return written_; }

 private:
  void Begin(std::size_t member, const Source& source) {
    current_ = member;
    open_ = true;
    start_ = position_;
    header_.path = source.stored;
    header_.unix_time = source.unix_time;
    bits_ = BitStream();
    WriteRaw(std::string(Level2Size(header_), '\0'));
    data_start_ = position_;
  }

  void Drop() {
    open_ = false;
    Flush();
    position_ = start_;
    file_.Seek(position_);
  }

  void End(const Source& source, std::uint64_t size, std::uint16_t crc) {
    WriteRaw(bits_.Finish());
    std::uint64_t packed = position_ - data_start_;
    header_.method = "-lh5-";
    if (packed >= size) {
      header_.method = "-lh0-";
      if (!StoreRaw(source, size, crc)) return Drop();
      packed = size;
    }
    header_.packed_size = static_cast<std::uint32_t>(packed);
    header_.original_size = static_cast<std::uint32_t>(size);
    header_.crc = crc;
    Flush();
    file_.Seek(start_);
    file_.Write(EncodeLevel2(header_));
    position_ = data_start_ + packed;
    file_.Seek(position_);
    open_ = false;
    ++written_;
    Report(header_, source);
  }

  // Writes the member again as it stands, when compressing did not make it smaller.
  bool StoreRaw(const Source& source, std::uint64_t expected_size, std::uint16_t expected_crc) {
    Flush();
    file_.Seek(data_start_);
    position_ = data_start_;
    std::uint16_t crc = 0;
    std::uint64_t size = 0;
    try {
      DosFile in = DosFile::Open(context_.dos, source.dos_path);
      std::string buffer(kCopyBytes, '\0');
      while (std::size_t n = in.ReadFull(buffer)) {
        crc = Crc16(crc, Bytes(buffer.data(), n));
        size += n;
        WriteRaw(buffer.substr(0, n));
      }
    } catch (const DosError& error) {
      if (error.code() == doserr::kDiskFull) throw;
      Say(context_, DosMessage(error) + ": not archived");
      return false;
    }
    if (size != expected_size || crc != expected_crc) {
      Say(context_, source.display + " changed while it was read, not archived");
      return false;
    }
    return true;
  }

  shell::ProgramContext& context_;
  DosFile& file_;
  std::uint64_t position_ = 0;
  std::uint64_t high_water_ = 0;
  bool open_ = false;
  std::size_t current_ = 0;
  std::uint64_t start_ = 0;
  std::uint64_t data_start_ = 0;
  MemberHeader header_;
  BitStream bits_;
  int written_ = 0;
  std::string pending_;
};

// Opening and reading a small file is part of its job, so that many small files are read
// in parallel too.
WholeFile ReadAndCompress(dos::Dos& dos, const Source& source) {
  WholeFile whole;
  // Room for one byte more than the walk saw, to notice a file that has grown.
  std::vector<std::uint8_t> data(source.size + 1);
  try {
    DosFile in = DosFile::Open(dos, source.dos_path);
    whole.size = in.ReadFull(std::span<char>(reinterpret_cast<char*>(data.data()), data.size()));
    if (whole.size > source.size) {
      data.resize(kPieceBytes + 1);
      whole.size += in.ReadFull(std::span<char>(reinterpret_cast<char*>(data.data()) + whole.size, data.size() - whole.size));
    }
  } catch (const DosError& error) {
    whole.problem = DosMessage(error) + ": not archived";
    return whole;
  }
  if (whole.size > kPieceBytes) {
    whole.problem = source.display + " changed while it was read, not archived";
    return whole;
  }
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

// Reads the members in order on a thread of its own, hands their pieces to the compressing
// threads, and passes the results to the writer in the same order, with a bounded number of
// pieces in flight. The reader's messages travel in the same stream, so the console hears
// from one thread only.
class Pipeline {
 public:
  Pipeline(shell::ProgramContext& context, ArchiveWriter& writer, unsigned threads)
      : context_(context),
        writer_(writer),
        limit_(threads == 1 ? 2 : std::min<std::size_t>(8 * threads, kMaxInFlight)),
        pool_(threads == 1 ? nullptr : std::make_unique<WorkerPool>(threads)) {}

  // `produce` hands every member to the function it is given, in order.
  using Producer = std::function<void(const std::function<void(const Source&)>&)>;

  void Run(const Producer& produce) {
    std::thread reader([&] {
      try {
        std::size_t index = 0;
        produce([&](const Source& source) {
          if (!Stopped()) Member(index++, std::make_shared<const Source>(source));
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
      while (auto item = Pop()) writer_.Take(*item);
    } catch (...) {
      Stop();
      reader.join();
      throw;
    }
    reader.join();
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void Member(std::size_t index, const std::shared_ptr<const Source>& shared) {
    const Source& source = *shared;
    if (source.directory) {
      Push(Item::Of(Item::Kind::kDirectory, index, shared));
      return;
    }
    if (source.size > kLargestMember) return TooLarge(index, source);
    if (source.size <= kPieceBytes) {
      Item item = Item::Of(Item::Kind::kWhole, index, shared);
      auto job = [&dos = context_.dos, shared] { return ReadAndCompress(dos, *shared); };
      item.whole = pool_ ? pool_->Submit(job) : std::async(std::launch::deferred, job);
      Push(std::move(item));
      return;
    }
    std::uint16_t crc = 0;
    std::uint64_t size = 0;
    try {
      DosFile in = DosFile::Open(context_.dos, source.dos_path);
      while (const std::size_t n = in.ReadFull(buffer_)) {
        auto piece = std::make_shared<const std::vector<std::uint8_t>>(
            buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
        crc = Crc16(crc, *piece);
        size += n;
        if (size > kLargestMember) {
          Push(Item::Of(Item::Kind::kFailed, index));
          return TooLarge(index, source);
        }
        Item item = Item::Of(Item::Kind::kPiece, index, shared);
        auto job = [piece] { return CompressLh5(*piece); };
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

  void TooLarge(std::size_t index, const Source& source) {
    Push(Item::Message(index, source.display + " is larger than 4 GiB, which LZH headers cannot hold: not archived"));
  }

  // False when the writer has given up.
  bool Push(Item item) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || queue_.size() < limit_; });
    if (stopped_) return false;
    queue_.push_back(std::move(item));
    changed_.notify_all();
    return true;
  }

  std::optional<Item> Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    if (queue_.empty()) return std::nullopt;
    Item item = std::move(queue_.front());
    queue_.pop_front();
    changed_.notify_all();
    return item;
  }

  void Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }
  bool Stopped() {
    const std::lock_guard lock(mutex_);
    return stopped_;
  }

  shell::ProgramContext& context_;
  ArchiveWriter& writer_;
  std::size_t limit_;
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

// Copies the members of the existing archive that no new member replaces.
void CopyOldMembers(shell::ProgramContext& context, const std::string& archive, const std::vector<Source>& sources,
                    ArchiveWriter& writer) {
  std::vector<std::string> replaced;
  for (const Source& source : sources) replaced.push_back(PathKey(source.stored));
  DosFile old = DosFile::Open(context.dos, archive);
  DosSource bytes(old);
  LzhReader reader(bytes);
  std::vector<std::pair<std::uint64_t, bool>> members;  // header offset, kept
  MemberInfo info;
  while (reader.Next(info)) {
    const bool kept = std::find(replaced.begin(), replaced.end(), PathKey(info.path)) == replaced.end();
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
  const std::size_t cut = full_path.find_last_of('\\');
  return full_path.substr(0, cut + 1);
}

}  // namespace

int LhaAdd(shell::ProgramContext& context, const LhaCommand& command, const AddOptions& options) {
  const auto spec = SplitSpec(command.rest);
  if (command.rest.empty() || !spec) {
    Say(context, "Invalid path - " + command.rest);
    return 1;
  }
  std::string archive;
  std::string temp;
  std::string folder;
  try {
    archive = context.dos.FullPath(command.archive);
    temp = FolderOf(archive) + std::string(kTempName);
    folder = context.dos.FullPath(spec->folder.empty() ? "." : spec->folder);
    const bool root = folder.size() <= 3;  // the drive's root
    const auto stat = root ? std::nullopt : context.dos.Stat(folder);
    if (!root && (!stat || !(stat->attributes & dos::attr::kDirectory))) {
      Say(context, "Path not found - " + command.rest);
      return 1;
    }
  } catch (const DosError& error) {
    Say(context, DosMessage(error));
    return 1;
  }
  // Walks the spec, handing each member on; without /x members keep their names only.
  const Pipeline::Producer walk = [&](const std::function<void(const Source&)>& emit) {
    const std::vector<std::string> base =
        command.paths ? StoredComponents(LongFolderComponents(context.dos, folder)) : std::vector<std::string>{};
    Walker walker(context, {dos::UpperCase(archive), dos::UpperCase(temp)}, [&](const Source& source) {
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
      return 1;
    }
    if (std::none_of(sources.begin(), sources.end(), [](const Source& s) { return !s.directory; })) {
      Say(context, "No files found - " + command.rest);
      return 1;
    }
  }
  const unsigned threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  int written = 0;
  try {
    std::uint64_t length = 0;
    std::uint64_t high_water = 0;
    {
      DosFile out = DosFile::Create(context.dos, temp);
      ArchiveWriter writer(context, out);
      Pipeline pipeline(context, writer, threads);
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
    }
    if (high_water > length) CutFile(context.dos, temp, length);
    if (written == 0 && !update) {
      context.dos.Delete(temp);
      Say(context, "No files found - " + command.rest);
      return 1;
    }
    context.dos.Rename(temp, archive, true);
  } catch (const LzhError& error) {
    if (context.dos.Stat(temp)) context.dos.Delete(temp);
    Say(context, command.archive + " is not an LZH archive (" + error.what() + "): nothing added");
    return 1;
  } catch (const DosError& error) {
    if (context.dos.Stat(temp)) context.dos.Delete(temp);
    Say(context, DosMessage(error) + ": archive not written");
    return 1;
  } catch (...) {
    // The program is being ended (an abort at the drive's question): no half archive stays.
    if (context.dos.Stat(temp)) context.dos.Delete(temp);
    throw;
  }
  return written > 0 ? 0 : 1;
}

}  // namespace platform::programs
