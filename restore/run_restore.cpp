// Restore is not built yet: its entry point returns to the main menu at once.
#include "restore/run_restore.h"

namespace restore {

void RunRestore(program::Program&) {}

}  // namespace restore
