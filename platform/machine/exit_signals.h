// SPDX-License-Identifier: MIT
// SIGINT, SIGTERM and SIGHUP (a closed terminal) end a machine's process through one thread of
// their own, at any moment of any step: the machine unwinds there (its temporary files and
// folders removed), the terminal is put back, and the process ends with 128 + the signal.
#pragma once

#include <functional>
#include <mutex>

namespace platform {

class ExitSignals {
 public:
  // Blocks the three signals in the calling thread, and so in every thread started after it:
  // made first thing in main, before any other thread. Starts the thread that takes them.
  ExitSignals();
  ExitSignals(const ExitSignals&) = delete;
  ExitSignals& operator=(const ExitSignals&) = delete;

  // What runs on a signal before the process ends (nothing: only the terminal is put back).
  void OnSignal(std::function<void()> unwind);

  // Holds `unwind` while it lives, so that a signal never runs it after what it touches is gone.
  class Scope {
   public:
    Scope(ExitSignals& signals, std::function<void()> unwind) : signals_(signals) {
      signals_.OnSignal(std::move(unwind));
    }
    ~Scope() { signals_.OnSignal(nullptr); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ExitSignals& signals_;
  };

 private:
  [[noreturn]] void End(int signal);
  std::mutex mutex_;
  std::function<void()> unwind_;
};

}  // namespace platform
