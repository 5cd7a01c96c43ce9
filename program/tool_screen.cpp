// SPDX-License-Identifier: MIT
#include "program/tool_screen.h"

#include "program/palette.h"
#include "program/prompts.h"

namespace program {

void ClearToolScreen(Program& program) {
  program.console.SetColor(colors::kOutsideProgram);
  program.console.ClearScreen();
}

void HoldToolScreen(Program& program) {
  auto& console = program.console;
  console.SetColor(colors::kOutsideProgram);
  if (console.CursorColumn() != 1) console.PrintLine("");
  console.PrintText("Press any key to continue");
  WaitKey(program);
}

int HoldIfFailed(Program& program, int status) {
  if (status != 0) HoldToolScreen(program);
  return status;
}

}  // namespace program
