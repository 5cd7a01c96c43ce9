// SPDX-License-Identifier: MIT
#include "platform/fat/fat_error.h"

namespace platform::fat {

std::string_view ErrcText(Errc code) {
  switch (code) {
    case Errc::kNotFound:
      return "File not found";
    case Errc::kPathNotFound:
      return "Path not found";
    case Errc::kExists:
      return "File exists";
    case Errc::kInvalidName:
      return "Invalid name";
    case Errc::kAccessDenied:
      return "Access denied";
    case Errc::kNotEmpty:
      return "Directory not empty";
    case Errc::kRootFull:
      return "Root directory full";
    case Errc::kDiskFull:
      return "Disk full";
    case Errc::kStale:
      return "File no longer there";
    case Errc::kBadBootSector:
      return "Bad boot sector";
    case Errc::kBadFat:
      return "File allocation table bad";
    case Errc::kDataError:
      return "Data error";
    case Errc::kDamaged:
      return "Damaged volume";
    case Errc::kWrongMedium:
      return "Invalid disk change";
    case Errc::kNotReady:
      return "Not ready";
    case Errc::kWriteProtect:
      return "Write protect error";
    case Errc::kGeneralFailure:
      return "General failure";
    case Errc::kWriteFault:
      return "Write fault error";
  }
  return "General failure";
}

Errc ErrcOf(block::Fault fault) {
  switch (fault) {
    case block::Fault::kNotReady:
      return Errc::kNotReady;
    case block::Fault::kWriteProtect:
      return Errc::kWriteProtect;
    case block::Fault::kWriteFault:
      return Errc::kWriteFault;
    default:
      return Errc::kGeneralFailure;
  }
}

FatError::FatError(Errc code, std::string subject)
    : std::runtime_error(std::string(ErrcText(code)) + (subject.empty() ? "" : ": " + subject)),
      code_(code),
      subject_(std::move(subject)) {}

}  // namespace platform::fat
