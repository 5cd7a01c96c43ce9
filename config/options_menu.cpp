#include "config/options_menu.h"

namespace config {

// Placeholder until the Options menu is built: returns to the main menu at once.
void OptionsMenu(app::Program&) {}

}  // namespace config
