// Placeholder until palettes and fades land.
#include "selfpic/phases.h"
namespace selfpic {
void set_16_colour_palette() {}
void load_dac_palette() {}
void fade_in() {}
void fade_out() {}
}  // namespace selfpic
