#include "program/work_directory.h"

#include "sys/disk_services.h"

namespace program {

void ClearLeftovers(Program& p) { p.disk.RemoveLeftovers(kWorkPath); }

void MarkWorkDirectory(Program& p) { p.disk.MarkTemporary(std::string("\\") + kWorkDirectory); }

}  // namespace program
