// Placeholder until the mode set-up lands.
#include "selfpic/phases.h"
namespace selfpic {
bool set_display_mode(DisplayType) { return false; }
}  // namespace selfpic
