// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/console_owner.h"

namespace platform::programs {

namespace {

struct NotReady {
  char letter = 0;
  bool writing = false;
  std::optional<std::string> awaited;
  std::optional<std::string> fault;
  unsigned long since = 0;
};
thread_local std::optional<NotReady> not_ready;

}  // namespace

ConsoleOwner::ConsoleOwner(dos::Dos& dos, std::function<void()> serving)
    : dos_(dos), serving_(std::move(serving)), owner_(std::this_thread::get_id()) {
  previous_ = dos_.SetCriticalErrorHandler(
      [this](char letter, bool writing) { return Handle(letter, writing); });
}

ConsoleOwner::~ConsoleOwner() { dos_.SetCriticalErrorHandler(std::move(previous_)); }

dos::CriticalAnswer ConsoleOwner::Handle(char letter, bool writing) {
  if (std::this_thread::get_id() == owner_) {
    const dos::CriticalAnswer given =
        previous_ ? previous_(letter, writing) : dos::CriticalAnswer::kFail;
    const std::lock_guard lock(mutex_);
    ++answers_;
    last_letter_ = letter;
    last_answer_ = given;
    return given;
  }
  // A worker waits for no answer inside the DOS call (it would hold the drive's question
  // from the owner): the call fails now and the step asks afterwards.
  const std::lock_guard lock(mutex_);
  not_ready =
      NotReady{letter, writing, dos_.AwaitedVolume(letter), dos_.MediumFaultText(letter), answers_};
  return dos::CriticalAnswer::kFail;
}

bool ConsoleOwner::NotReadySeen() { return not_ready.has_value(); }
void ConsoleOwner::ForgetNotReady() { not_ready.reset(); }

dos::CriticalAnswer ConsoleOwner::Ask() {
  const NotReady drive = *not_ready;
  not_ready.reset();
  std::future<dos::CriticalAnswer> answer;
  {
    const std::lock_guard lock(mutex_);
    if (closed_) return dos::CriticalAnswer::kFail;
    questions_.push_back(
        Question{drive.letter, drive.writing, drive.awaited, drive.fault, drive.since, {}});
    answer = questions_.back().answer.get_future();
  }
  const dos::CriticalAnswer given = answer.get();
  if (given == dos::CriticalAnswer::kAbort) throw dos::AbortProgram{};
  return given;
}

void ConsoleOwner::Serve() {
  if (serving_) serving_();
  for (;;) {
    Question question;
    bool answered = false;
    {
      const std::lock_guard lock(mutex_);
      if (questions_.empty()) return;
      question = std::move(questions_.front());
      questions_.pop_front();
      answered = answers_ > question.since && last_letter_ == question.letter &&
                 last_answer_ == dos::CriticalAnswer::kRetry;
    }
    if (answered) {
      question.answer.set_value(dos::CriticalAnswer::kRetry);
      continue;
    }
    try {
      // Asked here as the worker's call would have asked: the diskette it wants and the fault
      // it met are named.
      question.answer.set_value(
          dos_.AskCritical(question.letter, question.writing, question.awaited, question.fault));
    } catch (...) {
      question.answer.set_exception(std::current_exception());
    }
  }
}

void ConsoleOwner::Close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  for (Question& question : questions_) question.answer.set_value(dos::CriticalAnswer::kFail);
  questions_.clear();
}

}  // namespace platform::programs
