// Backup is not built yet: its entry point returns to the main menu at once.
#include "backup/run_backup.h"

namespace backup {

void RunBackup(program::Program&) {}

}  // namespace backup
