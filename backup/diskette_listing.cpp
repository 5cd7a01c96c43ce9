// SPDX-License-Identifier: MIT
#include "backup/diskette_listing.h"

#include <string_view>

#include "backup/backup_steps.h"

namespace backup {
namespace {

constexpr std::string_view kSerialLead = "Volume Serial Number is ";

}  // namespace

DisketteListing ListDiskette(Program& program) {
  Command(program, "dir " + program.state.FloppyDrive + " > dir.lst");
  DisketteListing listing;
  ReadListing(program, [&](const std::string& field) {
    if (field.starts_with(kSerialLead)) {
      listing.serial = Trimmed(std::string_view(field).substr(kSerialLead.size()));
      return;
    }
    listing.files.push_back({Trimmed(Columns(field, 1, 8)), Trimmed(Columns(field, 10, 12))});
  });
  return listing;
}

}  // namespace backup
