// SPDX-License-Identifier: MIT
#include "program/error_trap.h"

#include "platform/core/keys.h"
#include "program/menu.h"
#include "program/palette.h"
#include "program/program.h"
#include "ui/text_helpers.h"

namespace program {
namespace {

namespace keys = platform::keys;

// A number as the run time prints it: a blank for the sign, the digits, a blank.
std::string PrintedNumber(int n) {
  return (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -n : n) + " ";
}

// Reads one line from the keyboard up to Enter, echoed at the cursor.
void ReadEchoedLine(ui::Console& console) {
  std::string line;
  for (std::string key = console.WaitKey(); key != keys::kEnter; key = console.WaitKey()) {
    if (key == keys::kBackspace && !line.empty() && console.CursorColumn() > 1) {
      line.pop_back();
      const int row = console.CursorRow(), column = console.CursorColumn() - 1;
      console.Locate(row, column);
      console.PrintText(" ");
      console.Locate(row, column);
    } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= ' ' &&
               console.CursorColumn() < console.Columns()) {
      line += key;
      console.PrintText(key);
    }
  }
}

}  // namespace

std::string ProgramStop::Words() const {
  std::string words = "run-time error " + std::to_string(code) + ", " +
                      std::string(platform::RunTimeErrorText(code));
  if (location != 0) words += ", at location " + std::to_string(location);
  if (!detail.empty()) words += ": " + detail;
  if (!trapped) words += " (not trapped)";
  return words;
}

void ErrorTrap::Handle(int location, int code, const std::string& detail) {
  if (program_ == nullptr || busy_) throw ProgramStop{code, location, detail, false};
  busy_ = true;
  try {
    AsRunTimeErrors([&] {
      switch (code) {
        case platform::rterr::kDiskFull:
          DiskFull();
          break;
        case platform::rterr::kDiskNotReady:
          AtTheDrive("Floppy disk not ready");
          break;
        case platform::rterr::kPermissionDenied:  // a write-protected diskette
          AtTheDrive("Write protect error");
          break;
        default:
          Stop(location, code, detail);
      }
    });
  } catch (const platform::RunTimeError& e) {
    throw ProgramStop{e.code(), location, e.detail(), false};
  }
  busy_ = false;
}

void ErrorTrap::DiskFull() {
  ui::Console& console = program_->console;
  console.Locate(12, 24);
  console.PrintLine("Diskette full, insert next disk");
  console.Locate(14, 18);
  console.PrintLine("Press Esc to abort, any other key to continue");
  program_->state.LastKey = console.WaitKey();
  if (program_->state.LastKey == keys::kEsc) {
    // The trap is armed again, so that later failures of the run are handled as well.
    busy_ = false;
    throw StepAbandoned{};
  }
}

void ErrorTrap::AtTheDrive(std::string_view words) {
  ui::Console& console = program_->console;
  ui::PrintCentered(console, words, 11);
  ui::PrintCentered(console, "Press Esc to abort", 13);
  ui::PrintCentered(console, "Any other key to continue", 15);
  program_->state.LastKey = console.WaitKey();
  if (program_->state.LastKey == keys::kEsc) program_->state.AbortFlag = 1;
  ClearWorkArea(*program_);
  console.SetColor(colors::kBlinkingBlack);
  ui::PrintCentered(console, "working...", 11);
  console.SetColor(colors::kBlack);
}

void ErrorTrap::Stop(int location, int code, const std::string& detail) {
  ui::Console& console = program_->console;
  console.PrintLine(PrintedNumber(code));
  console.PrintLine(PrintedNumber(location));
  ReadEchoedLine(console);
  busy_ = false;
  throw ProgramStop{code, location, detail, true};
}

void ErrorTrap::StopUnexpected(int code, const std::string& detail) {
  if (program_ == nullptr || busy_) throw ProgramStop{code, 0, detail, false};
  busy_ = true;
  Stop(0, code, detail);
}

}  // namespace program
