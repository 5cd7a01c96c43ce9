#include "platform/programs/archiver/console_owner.h"

namespace platform::programs {

namespace {

struct NotReady {
  char letter = 0;
  bool writing = false;
};
thread_local std::optional<NotReady> not_ready;

}  // namespace

ConsoleOwner::ConsoleOwner(dos::Dos& dos) : dos_(dos), owner_(std::this_thread::get_id()) {
  previous_ = dos_.SetCriticalErrorHandler(
      [this](char letter, bool writing) { return Handle(letter, writing); });
}

ConsoleOwner::~ConsoleOwner() { dos_.SetCriticalErrorHandler(std::move(previous_)); }

dos::CriticalAnswer ConsoleOwner::Handle(char letter, bool writing) {
  if (std::this_thread::get_id() == owner_) {
    return previous_ ? previous_(letter, writing) : dos::CriticalAnswer::kFail;
  }
  // A worker waits for no answer inside the DOS call (it would hold the drive's question
  // from the owner): the call fails now and the step asks afterwards.
  not_ready = NotReady{letter, writing};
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
    questions_.push_back(Question{drive.letter, drive.writing, {}});
    answer = questions_.back().answer.get_future();
  }
  const dos::CriticalAnswer given = answer.get();
  if (given == dos::CriticalAnswer::kAbort) throw dos::AbortProgram{};
  return given;
}

void ConsoleOwner::Serve() {
  for (;;) {
    Question question;
    {
      const std::lock_guard lock(mutex_);
      if (questions_.empty()) return;
      question = std::move(questions_.front());
      questions_.pop_front();
    }
    try {
      question.answer.set_value(previous_ ? previous_(question.letter, question.writing)
                                          : dos::CriticalAnswer::kFail);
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
