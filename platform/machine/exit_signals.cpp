// SPDX-License-Identifier: MIT
#include "platform/machine/exit_signals.h"

#include <signal.h>
#include <unistd.h>

#include <thread>

#include "platform/terminal/terminal_session.h"

namespace platform {
namespace {

sigset_t ExitSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

ExitSignals::ExitSignals() {
  const sigset_t set = ExitSet();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // It lives as long as the process: it ends it.
  std::thread([this, set] {
    int signal = 0;
    while (::sigwait(&set, &signal) != 0) {
    }
    End(signal);
  }).detach();
}

void ExitSignals::OnSignal(std::function<void()> unwind) {
  std::lock_guard lock(mutex_);
  unwind_ = std::move(unwind);
}

void ExitSignals::End(int signal) {
  {
    // Held to the end: no Scope leaves while its clean-up runs.
    mutex_.lock();
    try {
      if (unwind_) unwind_();
    } catch (...) {
      // Whatever could not be removed is removed by the next clean-up.
    }
  }
  terminal::RestoreTerminalNow();
  ::_exit(128 + signal);
}

}  // namespace platform
