// Placeholder until the run sequence lands.
#include "selfpic/phases.h"
namespace selfpic {
void stub_main() { platform::exit_program(0); }
}  // namespace selfpic
