// Placeholder until the super-VGA probe lands.
#include "selfpic/phases.h"
namespace selfpic {
DisplayType probe_svga_chipset() { return DISPLAY_VGA; }
}  // namespace selfpic
