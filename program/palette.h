// SPDX-License-Identifier: MIT
// The screen's colours by what they are used for. Pairs set foreground and background; the
// single numbers are foregrounds written on whatever background is current.
#pragma once

#include "ui/console.h"

namespace program::colors {

// The dotted base screen, the edit screen's archive line and field rows, the "Last File"
// notice of the lists: bright white on blue.
inline constexpr ui::ColorPair kBackdrop{15, 1};
// The main window, its prompts and the menu items: black on cyan.
inline constexpr ui::ColorPair kWorkArea{0, 3};
// The light bar of a menu: black on white.
inline constexpr ui::ColorPair kHighlight{0, 7};
// The "Floppy is" box: bright white on magenta.
inline constexpr ui::ColorPair kStatusBox{15, 5};
// The edit screen's message bar once cleared: bright white on cyan.
inline constexpr ui::ColorPair kMessageBar{15, 3};
// Notices and the prompts of the edit screen: black on bright white.
inline constexpr ui::ColorPair kNotice{0, 15};
// The light bar and the other entries of a scrolling list.
inline constexpr ui::ColorPair kListBar{0, 15};
inline constexpr ui::ColorPair kListEntry{15, 0};
// Help text, the edit screen's banner and the screen left at the end: bright white on black.
inline constexpr ui::ColorPair kPlain{15, 0};
// "[ Press any key to return ]" of the help window: green on black.
inline constexpr ui::ColorPair kHelpHint{2, 0};
// The shade behind the edit panel: dark grey on black.
inline constexpr ui::ColorPair kShade{8, 0};
// The screen an outside program (archiver, format, slice) writes on: yellow on black.
inline constexpr ui::ColorPair kOutsideProgram{14, 0};

// The blinking answer mark "_" and "working...": blinking black.
inline constexpr int kBlinkingBlack = 16;
// The answer mark on the blue archive line: blinking bright white.
inline constexpr int kBlinkingWhite = 31;
// Text on the current background after an answer mark.
inline constexpr int kBlack = 0;
inline constexpr int kBrightWhite = 15;
// The version and the credits on the base screen: cyan.
inline constexpr int kCyan = 3;
// The key name in the Esc hint: brown.
inline constexpr int kBrown = 6;

}  // namespace program::colors
