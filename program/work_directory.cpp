// SPDX-License-Identifier: MIT
#include "program/work_directory.h"

#include "sys/disk_services.h"

namespace program {

void ClearLeftovers(Program& program) { program.disk.RemoveLeftovers(kWorkPath); }

void MarkWorkDirectory(Program& program) {
  program.disk.MarkTemporary(std::string("\\") + kWorkDirectory);
}

}  // namespace program
