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
void StartUp(Program& p) {
  p.console.HideKeyLabels();
  p.trap.Install(p);
  p.state.VersionText = "1.0";
  p.state.MenuLabels.fill(program::kBlankMenuLabel);
  config::LoadControlFile(p);
  p.console.SetPages(2, 0);
  p.state.WindowSpec.page = 2;
  p.state.WindowSpec.mode = 3;
  program::DrawSplash(p);
  p.console.SetPages(0, 0);
  p.state.WindowSpec.page = 0;
  p.state.WindowSpec.mode = 3;
  program::DrawSplash(p);
  p.console.PlayTone(0, 2);
}

void ShutDown(Program& p) {
  p.console.SetColor(colors::kPlain);
  p.console.ClearScreen();
}

}  // namespace

int RunProgram(Program& p) {
  try {
    program::AsRunTimeErrors([&] {
      // A step given up at a full disk ends the program's own routine like any other.
      p.trap.Routine([&] {
        StartUp(p);
        RunMainMenu(p);
      });
      ShutDown(p);
    });
  } catch (const platform::RunTimeError& e) {
    p.trap.StopUnexpected(e.code(), e.detail());
  }
  return 0;
}

}  // namespace app
