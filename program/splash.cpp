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

void DrawCredits(Program& p) {
  ui::Console& console = p.console;
  console.SetColor(colors::kCyan);
  console.Locate(6, 1);
  console.PrintLine("Ver " + p.state.VersionText);
  console.Locate(22, 69);
  console.PrintText("By Zentrova");
  console.Locate(23, 71);
  console.PrintText("Software");
  console.Locate(24, 71);
  console.PrintText("Products");
}

// The window of the main screen; page and mode stay as the caller set them.
void DrawMainWindow(Program& p) {
  p.console.SetColor(colors::kWorkArea);
  ui::ShapeWindow(p.state.WindowSpec, kMainWindow);
  ui::FramedWindow(p.console, p.state.WindowSpec);
}

void DrawHelpWindow(Program& p) {
  ui::WindowSpec& w = p.state.WindowSpec;
  ui::ShapeWindow(w, kHelpWindow);
  w.page = kHelpPage;
  w.mode = 1;
  ui::FramedWindow(p.console, w);
}

}  // namespace

void DrawLogo(ui::Console& console) {
  for (int r = 1; r <= static_cast<int>(kLogoRows.size()); ++r) {
    console.Locate(r, kLogoColumn);
    console.PrintLine(platform::cp437::FromUtf8(kLogoRows[r - 1]).value());
  }
}

void DrawSplash(Program& p) {
  p.console.SetColor(colors::kBackdrop);
  p.console.ClearScreen();
  DrawDots(p.console);
  DrawLogo(p.console);
  DrawCredits(p);
  DrawMainWindow(p);
  DrawStatusBox(p);
  p.console.SetColor(colors::kWorkArea);
}

void ShowHelp(Program& p) {
  ui::Console& console = p.console;
  console.SetPages(kHelpPage, kHelpPage);
  DrawHelpWindow(p);
  console.SetColor(colors::kHelpHint);
  console.Locate(21, kHelpColumn);
  console.PrintText("[ Press any key to return ]");
  console.SetColor(colors::kPlain);
  for (const HelpLine& line : HelpPage(p.state.HelpTopic)) {
    console.Locate(line.row, kHelpColumn);
    console.PrintText(line.text);
  }
  p.state.LastKey = console.WaitKey();
  p.state.WindowSpec.page = kHelpPage;
  p.state.WindowSpec.mode = 3;
  DrawSplash(p);
  console.SetPages(0, 0);
  console.SetColor(colors::kWorkArea);
}

}  // namespace program
