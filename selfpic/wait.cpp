// Placeholder until the timed wait lands.
#include "selfpic/phases.h"
namespace selfpic {
const uint8_t HERCULES_TEXT_CRTC[12] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};
void wait_seconds() {}
void timer_tick_handler() {}
void restore_text_mode() { platform::set_video_mode(0x03); }
}  // namespace selfpic
