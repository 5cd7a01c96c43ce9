// SPDX-License-Identifier: MIT
// The program-wide handler of run-time failures. A step that may fail runs through Run(): a
// full diskette (61) is retried or, on Esc, abandoned; a drive that is not ready (71), and a
// write-protected diskette (70), are retried after the prompt; any other failure shows its code
// and location number, waits for Enter and stops the program by throwing ProgramStop. An abandon
// ends the innermost Routine() around the step, whose caller goes on as if it had returned
// normally.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/errors.h"
#include "program/trap_locations.h"

namespace program {

struct Program;

// Thrown by the trap's stop; the executables catch it, restore the terminal, write `Words()`
// on the standard error and exit with status 2.
struct ProgramStop : std::exception {
  ProgramStop() = default;
  ProgramStop(int code, int location, std::string detail, bool trapped)
      : code(code), location(location), detail(std::move(detail)), trapped(trapped) {}
  const char* what() const noexcept override { return "the program stopped on an error"; }
  int code = 0;         // run-time error code
  int location = 0;     // location number of the failing step (0: none recorded)
  std::string detail;   // which file, what went wrong
  bool trapped = true;  // false: the failure came while the trap was busy or not installed
  std::string Words() const;
};

// Thrown to leave the routine in which a disk-full step was abandoned.
struct StepAbandoned : std::exception {
  const char* what() const noexcept override { return "the step was abandoned"; }
};

// Runs `body`; a failed DOS service that escapes it leaves as the run-time error it stands
// for, the DOS error's words as the detail.
template <typename Body>
decltype(auto) AsRunTimeErrors(Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const platform::DosError& e) {
    throw platform::RunTimeError(platform::RunTimeCodeForDos(e.code()), e.what());
  }
}

class ErrorTrap {
 public:
  // Arms the trap for the program; until then failures are not trapped.
  void Install(Program& program) { program_ = &program; }

  // Runs `step`, retrying it from its start as the trap decides; returns what the step
  // returned. An unexpected failure is reported at `location`.
  template <typename Step>
  decltype(auto) Run(TrapLocation location, Step&& step) {
    for (;;) {
      try {
        return AsRunTimeErrors(step);
      } catch (const platform::RunTimeError& e) {
        Handle(static_cast<int>(location), e.code(), e.detail());
      }
    }
  }

  // A run-time failure that no step caught: the stop, at location 0.
  [[noreturn]] void StopUnexpected(int code, const std::string& detail);

  // Runs a routine whose steps may be abandoned; an abandon ends it here.
  template <typename Body>
  void Routine(Body&& body) {
    try {
      std::forward<Body>(body)();
    } catch (const StepAbandoned&) {
    }
  }

 private:
  // Returns to retry; throws StepAbandoned or ProgramStop otherwise.
  void Handle(int location, int code, const std::string& detail);
  void DiskFull();
  // A fault the user cures at the drive: `words` and the not-ready prompt's retry.
  void AtTheDrive(std::string_view words);
  [[noreturn]] void Stop(int location, int code, const std::string& detail);

  Program* program_ = nullptr;
  bool busy_ = false;
};

}  // namespace program
