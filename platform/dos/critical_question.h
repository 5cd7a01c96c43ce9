// SPDX-License-Identifier: MIT
// The critical-error question (Abort, Retry, Fail?) of the DOS services: the handler that
// answers it, one question at a time, and what the handler may look up while it is asked about
// a drive: the label of the medium awaited back in it, and the words of the medium's fault.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/storage.h"

namespace platform::dos {

class CriticalQuestion {
 public:
  // The default handler answers kFail. Returns the handler it replaces.
  CriticalErrorHandler SetHandler(CriticalErrorHandler handler);

  // Asks the handler about drive `letter`, Awaited giving `awaited` and FaultText `fault`
  // meanwhile. With `seen`, the count of answers the caller read (Answered) before it looked
  // at its drive: nothing is asked, and nothing is given, when another question was answered
  // since, so that the caller looks at its drive again.
  std::optional<CriticalAnswer> Ask(char letter, bool writing,
                                    const std::optional<std::string>& awaited,
                                    const std::optional<std::string>& fault,
                                    std::optional<std::uint64_t> seen = std::nullopt);
  // The question about a fault of the medium met beneath a call: true to retry, false to fail;
  // AbortProgram for the user's Abort.
  bool AskAboutFault(char letter, MediumFault fault, bool writing);

  // How many questions have been answered so far.
  std::uint64_t Answered() const { return answered_.load(); }
  std::optional<std::string> Awaited(char letter) const;
  std::optional<std::string> FaultText(char letter) const;

 private:
  // Sets one drive's entry of `shown` while it lives.
  class Shown;

  mutable std::mutex mutex_;
  CriticalErrorHandler handler_;
  std::map<char, std::string> awaited_;
  std::map<char, std::string> faults_;
  // One question at a time; recursive, so that a handler that touches a drive cannot hang.
  std::recursive_mutex asking_;
  // Questions answered so far: a thread that waited for the question looks at its drive again.
  std::atomic<std::uint64_t> answered_{0};
};

// "General failure", "Not ready", "Write protect error", "Data error", "Write fault error".
std::string_view FaultWords(MediumFault fault);

}  // namespace platform::dos
