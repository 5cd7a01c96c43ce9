// SPDX-License-Identifier: MIT
// How far lha has come through an archive on a slow medium (a real floppy drive), on a line
// of its own below lha's messages: "Extracting DOCS1224.LZH: 123,904 of 1,457,664 bytes". Any
// thread counts bytes; only the thread that owns the console draws. On a fast medium nothing
// is drawn and lha's lines are written as they stand.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "platform/programs/archiver/lzh_reader.h"
#include "platform/shell/program.h"
#include "platform/shell/progress_line.h"

namespace platform::programs {

class ArchiveProgress {
 public:
  // The calling thread owns the console while this lives; created before the command's
  // ConsoleOwner, so that a critical-error question the owner asks takes the line away first.
  explicit ArchiveProgress(shell::ProgramContext& context);
  ~ArchiveProgress();
  ArchiveProgress(const ArchiveProgress&) = delete;
  ArchiveProgress& operator=(const ArchiveProgress&) = delete;

  // The command's context: lha's lines and questions on its console are written above the line.
  shell::ProgramContext& context() { return context_; }

  // `total` bytes are to be gone through; shown at once when `slow`, else once Slow is called.
  void Begin(std::string what, std::uint64_t total, bool slow);
  // From any thread: a medium the command writes to is slow.
  void Slow();
  bool slow() const { return slow_; }
  // From any thread: `bytes` more are done. On the owning thread the line follows.
  void Count(std::uint64_t bytes);
  // On the owning thread: the line shows the count, when it is due.
  void Tick();
  // On the owning thread: the whole is done.
  void Complete();

 private:
  // The console with the line kept below whatever is written on it.
  class Screen final : public Tty {
   public:
    Screen(Tty& console, ArchiveProgress& progress) : console_(console), progress_(progress) {}
    void Write(std::string_view text) override;
    void WriteGlyphs(std::string_view text) override;
    std::string ReadKey() override { return console_.ReadKey(); }
    std::string ReadLine(std::size_t max) override;

   private:
    Tty& console_;
    ArchiveProgress& progress_;
  };

  // Before lha writes on the console; and once its line has ended.
  void Hide();
  void LineEnded();

  Tty& console_;
  Screen screen_;
  shell::ProgramContext context_;
  std::thread::id owner_;
  dos::CriticalErrorHandler previous_;
  std::string what_;
  std::uint64_t total_ = 0;
  bool begun_ = false;
  std::atomic<bool> slow_{false};
  std::atomic<std::uint64_t> counted_{0};
  std::uint64_t drawn_count_ = 0;  // of counted_, given to the line
  bool mid_line_ = false;          // lha's console is not at the start of a line
  std::optional<shell::ProgressLine> line_;
};

// A member's bytes, from `begin` to `end` of `source`, counted from its start as far as its
// reader has come (the reader reads ahead). While the progress is shown they are read in small
// reads, so that the count moves a few times a second.
class CountedSource final : public ByteSource {
 public:
  CountedSource(ByteSource& source, std::uint64_t begin, std::uint64_t end,
                ArchiveProgress& progress)
      : source_(source), reached_(begin), end_(end), progress_(progress) {}
  std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) override;
  std::uint64_t Size() override { return source_.Size(); }

 private:
  void Reached(std::uint64_t offset);

  ByteSource& source_;
  std::uint64_t reached_;  // counted up to here
  std::uint64_t end_;
  ArchiveProgress& progress_;
};

}  // namespace platform::programs
