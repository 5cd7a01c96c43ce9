// SPDX-License-Identifier: MIT
#include "program/splash.h"

#include "platform/core/cp437.h"
#include "program/menu.h"
#include "program/palette.h"
#include "program/splash_texts.h"
#include "ui/framed_window.h"

namespace program {
namespace {

constexpr char kDot = '\xFA';
constexpr int kLogoColumn = 18;
constexpr int kHelpColumn = 12;
constexpr int kHelpPage = 2;

const ui::WindowSpec kMainWindow{.left = 17,
                                 .top = 8,
                                 .right = 63,
                                 .bottom = 16,
                                 .title = " Daily Floppy Backup ",
                                 .style = 1,
                                 .foreground = colors::kWorkArea.foreground,
                                 .background = colors::kWorkArea.background};
const ui::WindowSpec kHelpWindow{.left = 10,
                                 .top = 4,
                                 .right = 70,
                                 .bottom = 20,
                                 .style = 1,
                                 .foreground = colors::kPlain.foreground,
                                 .background = colors::kPlain.background};

void DrawDots(ui::Console& console) {
  for (int column = 2; column <= 78; column += 4) {
    for (int row = 2; row <= 24; row += 2) {
      console.Locate(row, column);
      console.PrintText(std::string_view(&kDot, 1));
    }
  }
}

void DrawCredits(Program& program) {
  ui::Console& console = program.console;
  console.SetColor(colors::kCyan);
  console.Locate(6, 1);
  console.PrintLine("Ver " + program.state.VersionText);
  console.Locate(22, 69);
  console.PrintText("By Zentrova");
  console.Locate(23, 71);
  console.PrintText("Software");
  console.Locate(24, 71);
  console.PrintText("Products");
}

// The window of the main screen; page and mode stay as the caller set them.
void DrawMainWindow(Program& program) {
  program.console.SetColor(colors::kWorkArea);
  ui::ShapeWindow(program.state.WindowSpec, kMainWindow);
  ui::FramedWindow(program.console, program.state.WindowSpec);
}

void DrawHelpWindow(Program& program) {
  ui::WindowSpec& w = program.state.WindowSpec;
  ui::ShapeWindow(w, kHelpWindow);
  w.page = kHelpPage;
  w.mode = 1;
  ui::FramedWindow(program.console, w);
}

}  // namespace

void DrawLogo(ui::Console& console) {
  for (int r = 1; r <= static_cast<int>(kLogoRows.size()); ++r) {
    console.Locate(r, kLogoColumn);
    console.PrintLine(platform::cp437::FromUtf8(kLogoRows[r - 1]).value());
  }
}

void DrawSplash(Program& program) {
  program.console.SetColor(colors::kBackdrop);
  program.console.ClearScreen();
  DrawDots(program.console);
  DrawLogo(program.console);
  DrawCredits(program);
  DrawMainWindow(program);
  DrawStatusBox(program);
  program.console.SetColor(colors::kWorkArea);
}

void ShowHelp(Program& program) {
  ui::Console& console = program.console;
  console.SetPages(kHelpPage, kHelpPage);
  DrawHelpWindow(program);
  console.SetColor(colors::kHelpHint);
  console.Locate(21, kHelpColumn);
  console.PrintText("[ Press any key to return ]");
  console.SetColor(colors::kPlain);
  for (const HelpLine& line : HelpPage(program.state.HelpTopic)) {
    console.Locate(line.row, kHelpColumn);
    console.PrintText(line.text);
  }
  program.state.LastKey = console.WaitKey();
  program.state.WindowSpec.page = kHelpPage;
  program.state.WindowSpec.mode = 3;
  DrawSplash(program);
  console.SetPages(0, 0);
  console.SetColor(colors::kWorkArea);
}

}  // namespace program
