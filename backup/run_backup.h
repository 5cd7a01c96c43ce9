// SPDX-License-Identifier: MIT
// The backup that "Backup Files" starts: what to back up, the archives, the diskettes.
#pragma once

#include "program/program.h"

namespace backup {

void RunBackup(program::Program& program);

}  // namespace backup
