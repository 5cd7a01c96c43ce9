// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/archive_progress.h"

namespace platform::programs {

namespace {

// The reads from a slow medium: a real floppy drive takes a third of a second or so for one.
constexpr std::size_t kSlowRead = 16384;

}  // namespace

ArchiveProgress::ArchiveProgress(shell::ProgramContext& context)
    : console_(context.console),
      screen_(context.console, *this),
      context_{context.dos,      screen_,       context.in,   context.out,
               context.calendar, context.timer, context.name, context.tail},
      owner_(std::this_thread::get_id()) {
  // The question is written on the console as it stands, below the line: it goes first.
  previous_ = context_.dos.SetCriticalErrorHandler([this](char letter, bool writing) {
    const bool owning = std::this_thread::get_id() == owner_;
    if (owning) Hide();
    const dos::CriticalAnswer answer =
        previous_ ? previous_(letter, writing) : dos::CriticalAnswer::kFail;
    if (owning) LineEnded();
    return answer;
  });
}

ArchiveProgress::~ArchiveProgress() {
  context_.dos.SetCriticalErrorHandler(std::move(previous_));
  if (line_) line_->End();
}

void ArchiveProgress::Begin(std::string what, std::uint64_t total, bool slow) {
  what_ = std::move(what);
  total_ = total;
  begun_ = true;
  if (slow) Slow();
  Tick();
}

void ArchiveProgress::Slow() { slow_ = true; }

void ArchiveProgress::Count(std::uint64_t bytes) {
  counted_ += bytes;
  if (std::this_thread::get_id() == owner_) Tick();
}

void ArchiveProgress::Tick() {
  if (!begun_) return;
  const std::uint64_t counted = counted_;
  if (line_) {
    line_->Add(counted - drawn_count_);
  } else if (slow_ && !mid_line_) {
    line_.emplace(&console_, context_.timer, what_, total_, counted);
  }
  drawn_count_ = counted;
}

void ArchiveProgress::Complete() {
  if (!begun_) return;
  counted_ = std::max<std::uint64_t>(counted_, total_);
  Tick();
}

void ArchiveProgress::Hide() {
  mid_line_ = true;
  if (line_) line_->Hide();
}

void ArchiveProgress::LineEnded() {
  mid_line_ = false;
  // The workers' count so far, then the line with it when it is due.
  Tick();
  if (line_) line_->Show();
}

std::size_t CountedSource::ReadAt(std::uint64_t offset, std::span<char> buffer) {
  const std::size_t step = progress_.slow() ? kSlowRead : buffer.size();
  std::size_t done = 0;
  while (done < buffer.size()) {
    const std::size_t asked = std::min(step, buffer.size() - done);
    const std::size_t n = source_.ReadAt(offset + done, buffer.subspan(done, asked));
    done += n;
    Reached(offset + done);
    if (n < asked) break;
  }
  return done;
}

void CountedSource::Reached(std::uint64_t offset) {
  const std::uint64_t reached = std::min(end_, offset);
  if (reached <= reached_) return;
  progress_.Count(reached - reached_);
  reached_ = reached;
}

void ArchiveProgress::Screen::Write(std::string_view text) {
  progress_.Hide();
  console_.Write(text);
  if (!text.empty() && text.back() == '\n') progress_.LineEnded();
}

void ArchiveProgress::Screen::WriteGlyphs(std::string_view text) {
  progress_.Hide();
  console_.WriteGlyphs(text);
}

std::string ArchiveProgress::Screen::ReadLine(std::size_t max) {
  std::string line = console_.ReadLine(max);
  progress_.LineEnded();
  return line;
}

}  // namespace platform::programs
