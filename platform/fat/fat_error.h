// SPDX-License-Identifier: MIT
// How a FAT volume operation failed. The DOS services map each onto a DOS error or, for the
// device's faults, onto the critical-error question.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/block/block_device.h"

namespace platform::fat {

enum class Errc {
  kNotFound,       // no such file
  kPathNotFound,   // a folder on the way is missing (or is a file)
  kExists,         // the name is taken
  kInvalidName,    // no 8.3 name
  kAccessDenied,   // read-only file, a folder where a file is wanted (or the other way round)
  kNotEmpty,       // a folder to remove still holds entries
  kRootFull,       // no free entry left in the fixed root directory
  kDiskFull,       // no free cluster left
  kStale,          // a file reference no longer leads to a file (deleted, medium changed)
  kBadBootSector,  // the boot sector holds no FAT12 file system this volume can use
  kBadFat,         // the FAT is damaged: nothing is written to this medium
  kDataError,      // a read met a damaged chain or folder: no bytes are given for it
  kDamaged,        // a write to a volume whose chains or folders are damaged: none is made
  kWrongMedium,    // another medium came in during the operation: nothing more goes onto it
  kNotReady,       // the device's faults, when the fault handler does not retry
  kWriteProtect,
  kGeneralFailure,
  kWriteFault,
};

std::string_view ErrcText(Errc code);
// The error a device's fault not retried becomes.
Errc ErrcOf(block::Fault fault);

class FatError : public std::runtime_error {
 public:
  FatError(Errc code, std::string subject);
  Errc code() const { return code_; }
  // The path or the sector it concerned.
  const std::string& subject() const { return subject_; }

 private:
  Errc code_;
  std::string subject_;
};

}  // namespace platform::fat
