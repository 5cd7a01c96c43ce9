// SPDX-License-Identifier: MIT
#include "program/prompts.h"

#include "platform/core/text.h"
#include "program/palette.h"
#include "ui/text_helpers.h"

namespace program {

void WaitKey(Program& program) { program.state.LastKey = program.console.WaitKey(); }

void AwaitAnswer(Program& program, int foreground, int row, int column) {
  program.console.SetColor(foreground);
  program.console.Locate(row, column);
  program.console.PrintText("_");
  WaitKey(program);
}

char UpperKey(const std::string& key) {
  if (key.size() != 1) return 0;
  return platform::UpperChar(key[0]);
}

void EscHint(Program& program) {
  auto& console = program.console;
  console.Locate(16, 28);
  console.SetColor(colors::kNotice);
  console.PrintText("Press");
  console.SetColor(colors::kBrown);
  console.PrintText(" Esc");
  console.SetColor(colors::kBlack);
  console.PrintLine(" to abort change");
}

void ShowNotice(Program& program, std::string_view line14, std::string_view line15) {
  auto& console = program.console;
  console.PlayTone(60, 4);
  console.SetColor(colors::kNotice);
  ui::PrintCentered(console, line14, 14);
  ui::PrintCentered(console, line15, 15);
  ui::PrintCentered(console, "Press any key to continue", 17);
  WaitKey(program);
  ShowMainPage(program);
}

void ShowMainPage(Program& program) { program.console.SetPages(0, 0); }

}  // namespace program
