// Finds the display adapter: VGA from the BIOS state call, EGA from memory
// at A000h or, where A000h is not mapped (an EGA in a text mode), from the
// BIOS's EGA information, Hercules from the retrace bit of its status port
// in mode 07h, and CGA for everything else.
#include "selfpic/phases.h"

namespace selfpic {

void detect_adapter() {
    DisplayType found;
    if (platform::get_video_state(state.video_state_info) == 0x1B)
        found = DISPLAY_VGA;
    else if (probe_video_ram(0xA000) || platform::get_ega_info() != 0x10)
        found = DISPLAY_EGA;
    else if (platform::get_video_mode() == 0x07)
        found = probe_hercules() ? DISPLAY_HERCULES : DISPLAY_NONE;
    else
        found = DISPLAY_CGA;
    state.display = found;
}

// Writes FF00h and 00FFh alternately into the first 16 words of `segment`,
// each read back at once.
bool probe_video_ram(uint16_t segment) {
    uint16_t pattern = 0xFF00;
    for (uint16_t offset = 0; offset < 32; offset += 2) {
        platform::write_display_word(segment, offset, pattern);
        if (platform::read_display_word(segment, offset) != pattern) return false;
        pattern = uint16_t(~pattern);
    }
    return true;
}

// Polls bit 7 of port 3BAh, which a Hercules card toggles with its vertical
// retrace; gives up at the first timer tick that falls within one pass.
bool probe_hercules() {
    for (;;) {
        const uint32_t before = read_tick_count();
        if (platform::port_in_byte(0x3BA) & 0x80) return true;
        if (read_tick_count() != before) return false;
    }
}

uint32_t read_tick_count() { return platform::get_tick_count(); }

}  // namespace selfpic
