// SPDX-License-Identifier: MIT
// Everything the program's routines share, in one object that lives for the whole run. Tables
// are indexed from 1 in the routines: label k of the menu on screen is MenuLabels[k - 1]. Each
// menu's own labels stand beside its actions, in its LightBarMenu.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "program/archive_table.h"
#include "ui/window_parameters.h"

namespace program {

inline const std::string kBlankMenuLabel(17, ' ');
inline constexpr int kSomeNotRestored = -1;

// One entry of a Marked list: the name shown and its mark, " " or ">".
struct MarkedEntry {
  std::string name;
  std::string mark = " ";
};

// Which entry layout a scrolling list shows: the caller's texts, or marks and names.
enum class ListForm { kPlain, kMarked };

struct ProgramState {
  // The configuration, read from the control file.
  std::string FloppyDrive;
  std::string BackupMode;
  std::array<ArchiveEntry, kArchiveSlots> ArchiveTable;  // slot k: [k - 1]
  int ArchiveCount = 0;
  bool ChangesMade = false;

  std::string VersionText = "1.0";

  // The menu now on screen.
  std::array<std::string, 4> MenuLabels{kBlankMenuLabel, kBlankMenuLabel, kBlankMenuLabel,
                                        kBlankMenuLabel};
  int MenuRow = 0;
  int MenuCount = 0;
  int MenuColumn = 0;
  int DoneFlag = 0;
  int AbortFlag = 0;
  int HelpTopic = 0;
  std::string LastKey;
  ui::WindowSpec WindowSpec;

  // The scrolling list now on screen; one at a time.
  int ListCount = 0;
  int ListPosition = 0;  // the entry under the light bar, from 1
  int BarRow = 0;        // the bar's row in the window, 1 to 15
  ListForm ListMode = ListForm::kPlain;
  int ScrollStep = 1;
  int ListRight = 0;                       // the window's right inside column
  std::span<const std::string> PlainList;  // the Plain form's texts, the caller's
  std::vector<MarkedEntry> MarkedList;     // the Marked form's entries; entry k: [k - 1]
  int SelectionCount = 0;

  // The restore: the backups on the diskette (12-character directory entries, entry k at
  // [k - 1]), the one chosen (trailing blanks removed), its position in the list, and the drive
  // its files go back to.
  std::vector<std::string> BackupCatalogue;
  std::string ChosenBackup;
  int ChosenPosition = 0;
  std::string DestinationDrive;
  // Files the restore's tools reported as not restored; kSomeNotRestored when a tool failed
  // without a count.
  int FilesNotRestored = 0;
};

}  // namespace program
