// SPDX-License-Identifier: MIT
// What the diskettes of a box hold, read where they lie, none put into the drive: the backups
// on them (whole archives NAME.LZH and slice's pieces NAME.L01, NAME.L02, ...), the copy of the
// control file, and the rest; a backup put together from its pieces wherever they lie, and its
// members tested.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/outcome.h"
#include "platform/diskette/diskette_box.h"
#include "platform/programs/slicing/piece.h"

namespace platform {

struct StoredFileFacts {
  std::string name;  // in the diskette's root
  bool directory = false;
  std::uint64_t size = 0;
  std::int64_t unix_time = 0;
  std::optional<programs::PieceHeader> piece;  // a sound piece header at its start
};

struct DisketteContents {
  diskette::DisketteInfo info;
  std::optional<dos::Volume> volume;  // none when it cannot be read
  std::uint64_t free_bytes = 0;
  std::vector<StoredFileFacts> files;
};

// The result of testing one backup.
struct BackupCheck {
  std::string name;  // "NOIS1223"
  bool good = false;
  std::string words;  // "good, 12 members", or what is damaged or missing
};

class BoxContents {
 public:
  // Reads the root of every diskette of the box.
  explicit BoxContents(const diskette::DisketteBox& box);

  const std::vector<DisketteContents>& diskettes() const { return diskettes_; }
  // The backups the box holds, by their names without extension, each once and sorted.
  std::vector<std::string> Backups() const;
  // What the diskette holds, a line a file, as the catalogue shows it.
  std::vector<std::string> Describe(const DisketteContents& diskette) const;
  // The archive `name` (NOIS1223 or NOIS1223.LZH) whole, copied from the diskette that holds
  // it whole, or joined from its pieces and checked as splice checks them.
  Outcome<std::string> Join(const std::string& name) const;
  // Joins the backup in memory and tests every member's data and CRC.
  BackupCheck Check(const std::string& name) const;

 private:
  Outcome<std::string> Read(const DisketteContents& diskette, const StoredFileFacts& file) const;
  // Piece `number` of the archive whose first piece is `first`, its data checked.
  Outcome<std::string> PieceData(const programs::PieceHeader& first, int number) const;
  // How many pieces the archive of `piece` has, when its last piece is in the box.
  std::optional<int> PieceCount(const programs::PieceHeader& piece) const;

  std::vector<DisketteContents> diskettes_;
};

}  // namespace platform
