// SPDX-License-Identifier: MIT
// The critical-error question ("Abort, Retry, Fail?") belongs to the thread that owns the
// console. While a program's worker threads run, a drive found not ready on a worker fails
// there at once; the worker hands the question to the owning thread, waits for the answer and,
// on Retry, does its step again. The owning thread answers while it waits for the workers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/dos/dos.h"

namespace platform::programs {

class ConsoleOwner {
 public:
  // The calling thread owns the console while this lives. `serving`, when given, is called
  // on it each time it looks for questions: while it waits for the workers.
  explicit ConsoleOwner(dos::Dos& dos, std::function<void()> serving = {});
  ~ConsoleOwner();
  ConsoleOwner(const ConsoleOwner&) = delete;
  ConsoleOwner& operator=(const ConsoleOwner&) = delete;

  // Runs `step`; on a worker thread, a drive not ready during it is asked about on the
  // owning thread: Retry runs the step again, Fail keeps its outcome, Abort ends the program.
  template <typename Step>
  auto Retrying(Step step) -> decltype(step()) {
    return Retrying(step, [](const auto&) { return true; });
  }
  // The same, for a step whose result tells whether it failed: a step that threw nothing and
  // whose result is no failure keeps it, whatever its calls met on the way (a read ahead of
  // the data it needed), and nothing is asked.
  template <typename Step, typename Failed>
  auto Retrying(Step step, Failed failed) -> decltype(step()) {
    using Result = decltype(step());
    for (;;) {
      ForgetNotReady();
      std::exception_ptr failure;
      std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
      try {
        if constexpr (std::is_void_v<Result>) {
          step();
          result.emplace(true);
        } else {
          result.emplace(step());
        }
      } catch (...) {
        failure = std::current_exception();
      }
      if (NotReadySeen()) {
        if (!failure && !failed(*result))
          ForgetNotReady();
        else if (Ask() == dos::CriticalAnswer::kRetry)
          continue;
      }
      if (failure) std::rethrow_exception(failure);
      if constexpr (!std::is_void_v<Result>)
        return std::move(*result);
      else
        return;
    }
  }

  // On the owning thread: waits for `result`, answering the workers' questions meanwhile.
  template <typename T>
  void Await(const std::future<T>& result) {
    while (result.valid() && result.wait_for(kPoll) == std::future_status::timeout) Serve();
  }
  template <typename T>
  T Get(std::future<T>& result) {
    Await(result);
    return result.get();
  }
  // On the owning thread: answers the questions waiting.
  void Serve();
  // On the owning thread, before it joins the workers: it answers no more, and every question
  // is answered Fail from now on.
  void Close();

  static constexpr std::chrono::milliseconds kPoll{5};

 private:
  struct Question {
    char letter = 0;
    bool writing = false;
    std::optional<std::string> awaited;  // the medium the worker's call was bound to
    std::optional<std::string> fault;    // the words of the medium's fault it met
    unsigned long since = 0;             // answers given before the worker's call failed
    std::promise<dos::CriticalAnswer> answer;
  };
  dos::CriticalAnswer Handle(char letter, bool writing);
  // Whether this thread found a drive not ready since it last forgot.
  static bool NotReadySeen();
  static void ForgetNotReady();
  // Asks the owning thread about this thread's drive; throws AbortProgram on Abort.
  dos::CriticalAnswer Ask();

  dos::Dos& dos_;
  std::function<void()> serving_;
  std::thread::id owner_;
  dos::CriticalErrorHandler previous_;
  std::mutex mutex_;
  std::deque<Question> questions_;
  bool closed_ = false;
  // The answers given so far, and the last: a worker whose call failed before a Retry for its
  // drive was given retries at once instead of asking again.
  unsigned long answers_ = 0;
  char last_letter_ = 0;
  dos::CriticalAnswer last_answer_ = dos::CriticalAnswer::kFail;
};

}  // namespace platform::programs
