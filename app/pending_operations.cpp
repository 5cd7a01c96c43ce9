// Backup and restore are not built yet: their entry points return to the main menu at once.
// This file goes when backup/ and restore/ provide them.
#include "app/operations.h"

namespace backup {
void RunBackup(app::Program&) {}
}  // namespace backup

namespace restore {
void RunRestore(app::Program&) {}
}  // namespace restore
