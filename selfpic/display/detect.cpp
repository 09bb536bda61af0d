// Placeholder until adapter detection lands.
#include "selfpic/phases.h"
namespace selfpic {
void detect_adapter() {}
}  // namespace selfpic
