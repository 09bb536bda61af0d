// The picture's colours: the EGA palette registers, the VGA DAC through the
// BIOS (16-colour mode) or its ports (256-colour modes), and the fades.
#include "selfpic/phases.h"
#include "selfpic/picture/picture.h"

namespace selfpic {

// The mask on the DAC values of the mode set-up's loads: 0 when the picture
// is to fade in, so that every entry loads black (the all-black working
// palette, whose storage holds other data at this point), else all bits.
static uint8_t load_mask() { return state.options.fade_enabled ? 0 : 0xFF; }

void set_16_colour_palette() {
    if (state.display == DISPLAY_VGA) {
        const uint8_t mask = load_mask();
        const uint8_t* p = palette.rgb;
        for (uint8_t i = 0; i < 16; ++i) {
            uint8_t v[3];
            for (uint8_t& c : v) c = (*p++ >> 2) & mask;
            platform::set_dac_register(i, v[0], v[1], v[2]);
        }
        for (uint8_t i = 0; i < 16; ++i) platform::set_palette_register(i, i);
        return;
    }
    // EGA rgbRGB: per component a secondary bit (one third) and a primary
    // bit (two thirds), by three thresholds; the red bits, shifted right
    // by one for green and two for blue.
    static const uint8_t RED_BITS[4] = {0x00, 0x20, 0x04, 0x24};
    const uint8_t* p = palette.rgb;
    for (uint8_t i = 0; i < 16; ++i) {
        uint8_t value = 0;
        for (uint8_t c = 0; c < 3; ++c) {
            const uint8_t v = *p++;
            value |= RED_BITS[(v >= 0x34) + (v >= 0x78) + (v >= 0xBC)] >> c;
        }
        platform::set_palette_register(i, value);
    }
}

// Waits, with interrupts disabled, until no vertical retrace is in
// progress, or until the read bound runs out; a wait that ran out is
// remembered, and later waits return at once.
static void wait_retrace_end() {
    if (state.retrace_timed_out) return;
    platform::disable_interrupts();
    const uint16_t status = (platform::port_in_byte(0x3CC) & 1) ? 0x3DA : 0x3BA;
    uint32_t reads = RETRACE_WAIT_READS;
    while (platform::port_in_byte(status) & 0x08) {
        if (--reads == 0) {
            state.retrace_timed_out = 1;
            break;
        }
    }
    platform::enable_interrupts();
}

// Entries 0 to count - 1 through the DAC ports, each component >> 2 and
// ANDed with `mask`.
static void write_dac(const uint8_t* p, uint16_t count, uint8_t mask) {
    wait_retrace_end();
    platform::port_out_byte(0x3C6, 0xFF);
    platform::write_dac_entries(p, count, mask);
}

void load_dac_palette() { write_dac(palette.rgb, 256, load_mask()); }

// 256 steps; before each the working palette becomes the palette less
// `subtrahend` (0 where a byte is smaller), which then moves on by `step`.
// Nothing is taken from the working palette's earlier contents.
static void fade(uint8_t subtrahend, int8_t step) {
    // 2^bits entries; a picture beyond 8 bits fades all 256, one below 0
    // bits only entry 0.
    const int16_t bits = picture_header.bits_per_pixel;
    const uint16_t count = bits > 8 ? 256 : bits < 0 ? 1 : uint16_t(1u << bits);
    for (uint16_t k = 0; k < 256; ++k, subtrahend += step) {
        for (uint16_t j = 0; j < 768; ++j) {
            const uint8_t p = palette.rgb[j];
            state.working_palette[j] = p > subtrahend ? uint8_t(p - subtrahend) : 0;
        }
        write_dac(state.working_palette, count, 0xFF);
    }
}

// From black (the palette less 255) up to the palette itself.
void fade_in() { fade(255, -1); }

// From the palette itself down to black.
void fade_out() { fade(0, 1); }

}  // namespace selfpic
