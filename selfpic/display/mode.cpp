// Mode set-up: the graphics mode for the chosen display, its geometry, the
// start address of every screen row and, for the banked modes, the state
// that bank selection starts from.  A display that cannot show the picture
// is refused before anything is changed.

#include "selfpic/phases.h"
#include "selfpic/picture/picture.h"

namespace selfpic {

const uint8_t HERCULES_GRAPHICS_CRTC[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                            0x57, 0x57, 0x02, 0x03, 0x00, 0x00};

// The unbanked modes.  Row y starts at (y >> shift) * bytes_per_row plus
// (y AND (2^shift - 1)) * 2000h: CGA and Hercules interleave their rows
// over two and four 8 KB banks.
struct UnbankedMode {
    ScreenGeometry geometry;
    uint8_t shift;
    uint8_t bios_mode;  // 0: programmed through the ports (Hercules)
};

enum { MODE_CGA, MODE_EGA, MODE_VGA_16, MODE_VGA_256, MODE_HERCULES };
static const UnbankedMode UNBANKED_MODES[] = {
    {{640, 200, 80, 0xB800}, 1, 0x06},
    {{640, 350, 80, 0xA000}, 0, 0x10},
    {{640, 480, 80, 0xA000}, 0, 0x12},
    {{320, 200, 320, 0xA000}, 0, 0x13},
    {{720, 348, 90, 0xB000}, 2, 0x00},
};

static const ScreenGeometry BANKED_GEOMETRY = {640, 480, 640, 0xA000};

// The little-endian word at `offset` of the mode information.
static uint16_t mode_info_word(uint8_t offset) {
    uint16_t v;
    __builtin_memcpy(&v, state.vbe_mode_info + offset, sizeof v);
    return v;
}

// q = WinSize / WinGranularity: a power of two from 2 to 64 gives its
// exponent, anything else 0.
uint16_t vesa_window_shift() {
    const uint16_t granularity = mode_info_word(0x04);
    if (granularity == 0) return 0;
    const uint16_t q = mode_info_word(0x06) / granularity;
    if (q < 2 || q > 64 || (q & (q - 1)) != 0) return 0;
    return uint16_t(__builtin_ctz(q));
}

// Rows `pitch` bytes apart from offset 0 of bank 0.  Bytes 2-3 of an entry
// are one word: the top 15 bits of the row's 32-bit address, with
// `straddle` ORed in when the row starts at FFFEh - pitch or above and so
// may run into the next bank.
static void fill_banked_rows(uint16_t rows, uint16_t pitch, uint16_t straddle) {
    uint32_t p = 0;
    for (uint16_t y = 0; y < rows; ++y, p += pitch) {
        BankedRowEntry& e = state.row_table.banked[y];
        e.offset = uint16_t(p);
        uint16_t word = uint16_t(p >> 16) & 0x7FFF;
        if (e.offset >= uint16_t(0xFFFE - pitch)) word |= straddle;
        __builtin_memcpy(&e.bank, &word, sizeof word);  // bank, then straddle
    }
}

// The chipset modes: rows of the screen's width (640, so the straddle test
// is offset FD7Eh or more), bank = the address's top bits, flag FFh.
void build_banked_row_table() { fill_banked_rows(state.screen.rows, state.screen.width, 0xFF00); }

void program_hercules_crtc(uint8_t mode_control, const uint8_t* crtc_values,
                           uint16_t fill_word, uint16_t fill_count) {
    platform::port_out_byte(0x3B8, mode_control);
    platform::disable_interrupts();
    for (uint8_t i = 0; i < 12; ++i) {
        platform::port_out_byte(0x3B4, i);
        platform::port_out_byte(0x3B5, crtc_values[i]);
    }
    platform::fill_display_words(0xB000, 0, fill_word, fill_count);
    platform::port_out_byte(0x3B8, uint8_t(mode_control + 0x08));
    platform::enable_interrupts();
}

// The rest of a 640x480x256 mode set: the palette, the geometry, the row
// table and, for VESA, the window from the mode information.
static bool set_banked_mode(DisplayType display) {
    load_dac_palette();
    state.screen = BANKED_GEOMETRY;
    if (display != DISPLAY_VESA) {
        build_banked_row_table();
        return true;
    }
    // A BIOS that fails 4F01h without writing leaves the block all zero:
    // no window shift, no table entries, no window function.
    __builtin_memset(state.vbe_mode_info, 0, sizeof state.vbe_mode_info);
    platform::get_vbe_mode_info(0x0101, state.vbe_mode_info);
    state.bank.vesa_window_shift = vesa_window_shift();
    state.bank.window_function.offset = mode_info_word(0x0C);
    state.bank.window_function.segment = mode_info_word(0x0E);
    uint16_t rows = mode_info_word(0x14);
    if (rows > ROW_TABLE_ROWS) rows = ROW_TABLE_ROWS;
    const uint16_t pitch = mode_info_word(0x10);
    // The table shares the block's storage: every field is copied out
    // above, and the rows beyond YResolution, which the drawing loop still
    // reads, are zero entries (offset 0, bank 0, no straddle).
    __builtin_memset(&state.row_table, 0, sizeof state.row_table);
    fill_banked_rows(rows, pitch, 0x1000);
    state.bank.current_bank = 0xFFFF;
    return true;
}

bool set_display_mode(DisplayType display) {
    const int16_t bits = picture_header.bits_per_pixel;
    uint8_t mode;
    switch (display) {
    case DISPLAY_CGA:
        if (bits != 1) return false;
        mode = MODE_CGA;
        break;
    case DISPLAY_EGA:
        if (bits > 4) return false;
        mode = MODE_EGA;
        break;
    case DISPLAY_VGA:
        mode = bits > 4 ? MODE_VGA_256 : MODE_VGA_16;
        break;
    case DISPLAY_HERCULES:
        if (bits != 1) return false;
        mode = MODE_HERCULES;
        break;
    case DISPLAY_VESA:
        if (platform::get_vbe_info(state.vbe_controller_info) != 0x004F) return false;
        platform::set_vbe_mode(0x0101);
        return set_banked_mode(display);
    case DISPLAY_PARADISE:
    case DISPLAY_ATI:
    case DISPLAY_TRIDENT:
    case DISPLAY_TSENG:
    case DISPLAY_OAK:
        platform::set_video_mode(uint8_t(display));
        if (display == DISPLAY_ATI) state.bank.ati_port = platform::read_far_word({0x0010, 0xC000});
        return set_banked_mode(display);
    default:
        return false;
    }

    // Bank by bank: the rows of interleaved bank b (every 2^shift-th row
    // from row b) lie bytes_per_row apart from b * 2000h on.
    const UnbankedMode& m = UNBANKED_MODES[mode];
    // Every mode has more rows than banks: each bank has a first row.
    const unsigned banks = 1u << m.shift;
    for (unsigned bank = 0; bank < banks; ++bank) {
        uint16_t offset = uint16_t(bank * 0x2000);
        unsigned y = bank;
        do {
            state.row_table.offset[y] = offset;
            offset += m.geometry.bytes_per_row;
            y += banks;
        } while (y < m.geometry.rows);
    }
    state.screen = m.geometry;

    if (mode == MODE_HERCULES) {
        platform::port_out_byte(0x3BF, 0x01);
        program_hercules_crtc(0x02, HERCULES_GRAPHICS_CRTC, 0x0000, 0x4000);
    } else {
        platform::set_video_mode(m.bios_mode);
        if (mode == MODE_VGA_256)
            load_dac_palette();
        else if (mode != MODE_CGA && bits != 1)
            set_16_colour_palette();
    }
    return true;
}

}  // namespace selfpic
