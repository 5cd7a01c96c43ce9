// SPDX-License-Identifier: MIT
// The scrolling light-bar list at the right of the screen: 15 entries at a time
// in a framed window on page 1 whose inside runs from column 61, rows 8 to 22,
// a light bar moved with Up and Down, one-line scrolling when the bar would
// leave the window, wrap-around on lists that fit, and the notice "Last File"
// at the end of longer ones.
//
// Two forms (ListMode):
// - Plain: the caller's texts, each shown as its first 8 characters from
// column 61. The caller
//   opens the list with OpenPlainList and runs its own key loop with MoveBarUp
//   and MoveBarDown.
// - Marked: the entries of MarkedList, a mark (" " or ">") in column 61 and the
// name from
//   column 62. RunMarkedList does the whole interaction: Space marks or unmarks
//   the entry under the bar and steps on, Enter or Esc ends it.
//
// The state lives in ProgramState: ListCount, ListPosition (entry under the
// bar, from 1), BarRow (1 to 15; screen row BarRow + 7), ListMode, ScrollStep,
// ListRight (the window's right column, the scrolled rectangle's edge),
// PlainList, MarkedList and SelectionCount. The lists have no fixed size: they
// hold as many entries as the caller gives them.
//
// Typical use, on page 1 (SetPages(1, 1)) over the base screen:
//   state.MarkedList = {{"DATA", " "}, {"MAIL", " "}};
//   state.ListCount = 2;
//   DrawListWindow(program, 65, "");
//   RunMarkedList(program);  // marks in MarkedList[k - 1].mark, their number
//   in SelectionCount
#pragma once

#include <span>
#include <string>

#include "program/program.h"

namespace program {

// The list window, white on black, framed with a single line and exploding
// without shadow, inside left 61, top 8, bottom 22 and `right`, drawn into page
// 1 through WindowSpec.
void DrawListWindow(Program& program, int right, const std::string& title);

// Draws the first page of `entries` in the Plain layout (entry 1 under the bar)
// and sets the list state: ListCount = the number of entries, bar on entry 1,
// nothing chosen. The texts must outlive the list. ListRight is taken from
// WindowSpec, the window just drawn.
void OpenPlainList(Program& program, std::span<const std::string> entries);

// Runs the Marked list over MarkedList[0 .. ListCount - 1] in the window that
// WindowSpec describes, until Enter or Esc (left in LastKey); the marks stay in
// MarkedList and their number in SelectionCount. A list of no entries draws
// nothing and ignores every key but Enter and Esc; the caller shows what such a
// list means. Pages are left as they are.
void RunMarkedList(Program& program);

// Move the light bar one entry, repainting the rows concerned in the ListMode
// layout; MoveBarUp also erases the "Last File" notice.
void MoveBarUp(Program& program);
void MoveBarDown(Program& program);

}  // namespace program
