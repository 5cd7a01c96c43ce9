// SPDX-License-Identifier: MIT
#include "platform/dos/critical_question.h"

namespace platform::dos {

class CriticalQuestion::Shown {
 public:
  Shown(CriticalQuestion& question, std::map<char, std::string>& shown, char letter,
        const std::optional<std::string>& text)
      : question_(question), shown_(shown), letter_(letter), set_(text.has_value()) {
    if (!set_) return;
    std::lock_guard lock(question_.mutex_);
    shown_[letter_] = *text;
  }
  ~Shown() {
    if (!set_) return;
    std::lock_guard lock(question_.mutex_);
    shown_.erase(letter_);
  }
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;

 private:
  CriticalQuestion& question_;
  std::map<char, std::string>& shown_;
  char letter_;
  bool set_;
};

std::string_view FaultWords(MediumFault fault) {
  static constexpr std::string_view kWords[] = {
      "General failure", "Not ready", "Write protect error", "Data error", "Write fault error"};
  return kWords[static_cast<int>(fault)];
}

CriticalErrorHandler CriticalQuestion::SetHandler(CriticalErrorHandler handler) {
  std::lock_guard lock(mutex_);
  std::swap(handler, handler_);
  return handler;
}

std::optional<CriticalAnswer> CriticalQuestion::Ask(char letter, bool writing,
                                                    const std::optional<std::string>& awaited,
                                                    const std::optional<std::string>& fault,
                                                    std::optional<std::uint64_t> seen) {
  std::lock_guard asking(asking_);
  if (seen && answered_.load() != *seen) return std::nullopt;
  CriticalErrorHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = handler_;
  }
  CriticalAnswer answer = CriticalAnswer::kFail;
  try {
    const Shown shown_fault(*this, faults_, letter, fault);
    const Shown shown_awaited(*this, awaited_, letter, awaited);
    if (handler) answer = handler(letter, writing);
  } catch (...) {
    ++answered_;
    throw;
  }
  ++answered_;
  return answer;
}

bool CriticalQuestion::AskAboutFault(char letter, MediumFault fault, bool writing) {
  const CriticalAnswer answer = *Ask(letter, writing, std::nullopt, std::string(FaultWords(fault)));
  if (answer == CriticalAnswer::kAbort) throw AbortProgram{};
  return answer == CriticalAnswer::kRetry;
}

std::optional<std::string> CriticalQuestion::Awaited(char letter) const {
  std::lock_guard lock(mutex_);
  const auto it = awaited_.find(letter);
  if (it == awaited_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> CriticalQuestion::FaultText(char letter) const {
  std::lock_guard lock(mutex_);
  const auto it = faults_.find(letter);
  if (it == faults_.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform::dos
