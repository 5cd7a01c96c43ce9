// SPDX-License-Identifier: MIT
// What a step that may be refused gives back: its value, or the words that say why it was
// refused, as the user reads them. A refusal that must travel further than its caller is an
// exception of its folder instead (see errors.h and the folders' own).
#pragma once

#include <concepts>
#include <string>
#include <utility>
#include <variant>

namespace platform {

struct Refusal {
  std::string words;
};

// Outcome<> for a step that gives nothing but may be refused: `return {}` when done.
template <typename T = std::monostate>
class Outcome {
 public:
  Outcome() requires std::same_as<T, std::monostate>
  = default;
  Outcome(T value) : held_(std::move(value)) {}
  Outcome(Refusal refusal) : held_(std::move(refusal)) {}

  bool ok() const { return held_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // The value; std::bad_variant_access on a refusal.
  T& operator*() { return std::get<0>(held_); }
  const T& operator*() const { return std::get<0>(held_); }
  T* operator->() { return &std::get<0>(held_); }
  const T* operator->() const { return &std::get<0>(held_); }
  // The refusal's words; "" when the step was done.
  const std::string& refusal() const {
    static const std::string none;
    return ok() ? none : std::get<1>(held_).words;
  }

 private:
  std::variant<T, Refusal> held_;
};

}  // namespace platform
