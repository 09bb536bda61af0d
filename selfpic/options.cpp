// Placeholder until the command-line scan lands.
#include "selfpic/phases.h"
namespace selfpic {
const char HELP_TEXT[] = "$";
const char VERSION_BANNER[] = "$";
void parse_command_line() { state.display = DISPLAY_NONE; }
}  // namespace selfpic
