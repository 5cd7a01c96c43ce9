// SPDX-License-Identifier: MIT
// What one backup works on, from the Backup menu to the clean-up: its scope, the archives it
// built and their sizes, the diskette plan, the day label and the format switches.
#pragma once

#include <array>
#include <string>

#include "program/program.h"

namespace backup {

using program::Program;

enum class BackupScope { kAllArchives, kSelectedArchives, kOneDirectory };

// One (source spec, backup name) pair to compress, and the table entry it comes from (0 for
// the directory backup).
struct BuildPair {
  std::string SourceSpec;
  std::string BackupName;
  int Entry = 0;
};

inline constexpr int kBuiltSlots = 20;

struct BackupState {
  BackupScope Scope = BackupScope::kAllArchives;
  BuildPair OneDirectory;  // what the directory backup dialog asked for

  // Archive base names in build order, slot k at [k - 1]; one slot per archive file, however
  // many pairs went into it.
  std::array<std::string, kBuiltSlots> BuiltArchives;
  int BuiltCount = 0;
  // Per built slot: the first source spec that went into it, and why no archiver was run for
  // it ("" when it was run).
  std::array<std::string, kBuiltSlots> BuiltSources;
  std::array<std::string, kBuiltSlots> NotBuiltReasons;
  std::array<int, kBuiltSlots> BuiltEntries{};  // the table entry of each slot
  // Per built slot: the size text from this backup's listing, "" when the work directory held
  // no such archive.
  std::array<std::string, kBuiltSlots> ArchiveSizes;

  int DisketteCount = 1;
  double BytesPerCluster = 0;
  std::string DayLabel;
  std::string FormatSwitches;
  // The serial number the drive listed right after the control file was copied onto it; ""
  // before.
  std::string ControlFileSerial;

  // What keeps the backup from being complete: files the archiver could not archive, archives
  // left out that had files to back up, and the archive a tool did not write whole.
  int FilesNotArchived = 0;
  int SkippedArchives = 0;
  std::string UnfinishedArchive;
  // Set when the backup ends with no archive to write: why the first archive is missing, and
  // its source spec; "" otherwise.
  std::string NoArchiveReason;
  std::string NoArchiveSource;
  bool NoArchiveBuilt = false;  // the plan found no archive in the work directory
};

}  // namespace backup
