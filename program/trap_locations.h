// SPDX-License-Identifier: MIT
// The location numbers the error trap shows beside the code of an unexpected failure: one for
// each step of the program that runs through ErrorTrap::Run, grouped by the work it belongs to.
// A number names the step in a report, so a step keeps its number.
#pragma once

namespace program {

enum class TrapLocation {
  // The control file, read at start-up and saved from the Options menu.
  kControlToDriveC = 401,
  kControlToRoot = 402,
  kControlOpen = 403,
  kControlReadField = 404,  // a field, or whether only blank lines are left
  kControlClose = 405,
  kControlWriteDefault = 407,
  kControlWriteNew = 410,
  kControlReplaceOld = 412,
  kControlLookForFile = 413,

  // The archive form's check that a source directory exists on its drive.
  kArchiveDirectoryCheck = 441,

  // The backup.
  kBackupCommand = 501,
  kBackupWorkDirectoryCheck = 502,  // the work directory, or an archive built in it
  kBackupDayFile = 511,
  kBackupListing = 521,
  kBackupFreeSpace = 522,
  kBackupEmptyDiskette = 523,
  kBackupCopy = 531,         // the control file or an archive copied to the diskette
  kBackupSourceCheck = 532,  // the directory a backup reads from

  // The restore.
  kRestoreCommand = 601,
  kRestoreOpenListing = 602,
  kRestoreReadListing = 603,
  kRestoreCloseListing = 604,
  kRestoreDeleteListing = 605,
  kRestoreLookForFile = 606,  // a file on the diskette, or the work directory
  kRestoreLookForDrive = 607,
};

}  // namespace program
