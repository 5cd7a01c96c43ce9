// SPDX-License-Identifier: MIT
#include "app/run_program.h"

#include "app/main_menu.h"
#include "config/control_file.h"
#include "program/palette.h"
#include "program/splash.h"

namespace app {

namespace {

namespace colors = program::colors;
using program::Program;

// Start-up up to the main menu.
void StartUp(Program& program) {
  program.console.HideKeyLabels();
  program.trap.Install(program);
  program.state.VersionText = "1.0";
  program.state.MenuLabels.fill(program::kBlankMenuLabel);
  config::LoadControlFile(program);
  program.console.SetPages(2, 0);
  program.state.WindowSpec.page = 2;
  program.state.WindowSpec.mode = 3;
  program::DrawSplash(program);
  program.console.SetPages(0, 0);
  program.state.WindowSpec.page = 0;
  program.state.WindowSpec.mode = 3;
  program::DrawSplash(program);
  program.console.PlayTone(0, 2);
}

void ShutDown(Program& program) {
  program.console.SetColor(colors::kPlain);
  program.console.ClearScreen();
}

}  // namespace

int RunProgram(Program& program) {
  try {
    program::AsRunTimeErrors([&] {
      // A step given up at a full disk ends the program's own routine like any other.
      program.trap.Routine([&] {
        StartUp(program);
        RunMainMenu(program);
      });
      ShutDown(program);
    });
  } catch (const platform::RunTimeError& e) {
    program.trap.StopUnexpected(e.code(), e.detail());
  }
  return 0;
}

}  // namespace app
