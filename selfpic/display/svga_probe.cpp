// The super-VGA chipset probe: chooses the banked 640x480x256 display for a
// large picture of more than 4 bits per pixel.  Tests, in this order, the
// VESA BIOS (mode 101h in its mode list), the Paradise and ATI signatures in
// the video BIOS ROM, the Trident and Oak identification registers and the
// Tseng Labs extended registers; the first test that answers decides, and
// plain VGA is the answer when none does.  Interrupts stay enabled
// throughout.
#include "selfpic/phases.h"

namespace selfpic {

using namespace platform;

namespace {

// The two ROM signatures, back to back and without terminators: "VGA=" at
// C000h:007Dh (Paradise), then "761295520" at C000h:0031h (ATI).
constexpr char ROM_SIGNATURES[13] = {'V', 'G', 'A', '=', '7', '6', '1',
                                     '2', '9', '5', '5', '2', '0'};
constexpr uint16_t VIDEO_ROM_SEGMENT = 0xC000;

// Values of sequencer register 0Bh that identify a Trident chip.
constexpr uint8_t TRIDENT_IDS[6] = {0x03, 0x04, 0x13, 0x23, 0x83, 0x93};

constexpr uint16_t VBE_MODE_640X480X256 = 0x0101;

// Every port access of the register tests after the first comes after a
// short recovery pause.
void delayed_out(uint16_t port, uint8_t value) {
    io_delay();
    port_out_byte(port, value);
}

uint8_t delayed_in(uint16_t port) {
    io_delay();
    return port_in_byte(port);
}

// One access to attribute controller register 16h: reset the index/data
// flip-flop through the input status port, then select the register (36h:
// register 16h with the palette-address-source bit set, so the screen stays
// on).  Writes `value` when `write` is set; otherwise reads.
uint8_t attribute_16h(uint16_t status_port, bool write, uint8_t value) {
    delayed_in(status_port);
    delayed_out(0x3C0, 0x36);
    if (write) {
        delayed_out(0x3C0, value);
        return value;
    }
    return delayed_in(0x3C1);
}

// True when the VESA BIOS answers and lists mode 101h.  The list ends at
// FFFFh; a list without one ends at the end of its segment, so the walk
// never reads a word that reaches past offset FFFFh.
bool vesa_offers_mode_101h() {
    // The block shares its storage with the detection buffer: the BIOS
    // gets it all zero, as it is at load.
    __builtin_memset(state.vbe_controller_info, 0, sizeof state.vbe_controller_info);
    if (get_vbe_info(state.vbe_controller_info) != 0x004F) return false;
    const uint8_t* info = state.vbe_controller_info;
    FarAddress entry = {uint16_t(info[0x0E] | (info[0x0F] << 8)),
                        uint16_t(info[0x10] | (info[0x11] << 8))};
    while (entry.offset != 0xFFFF) {
        uint16_t mode = read_far_word(entry);
        if (mode == VBE_MODE_640X480X256) return true;
        if (mode == 0xFFFF) break;
        entry.offset += 2;
        if (entry.offset < 2) break;  // the word at FFFEh was the last one
    }
    return false;
}

}  // namespace

bool compare_rom_bytes(const char* bytes, FarAddress where, uint16_t count) {
    for (; count != 0; --count, ++bytes, ++where.offset)
        if (read_far_byte(where) != uint8_t(*bytes)) return false;
    return true;
}

uint8_t read_indexed_register(uint8_t index, uint16_t index_port) {
    port_out_byte(index_port, index);
    io_delay();
    return port_in_byte(index_port + 1);
}

DisplayType probe_svga_chipset() {
    if (vesa_offers_mode_101h()) return DISPLAY_VESA;

    if (compare_rom_bytes(ROM_SIGNATURES, {0x007D, VIDEO_ROM_SEGMENT}, 4))
        return DISPLAY_PARADISE;
    if (compare_rom_bytes(ROM_SIGNATURES + 4, {0x0031, VIDEO_ROM_SEGMENT}, 9))
        return DISPLAY_ATI;

    // Trident 8900: sequencer register 0Bh.  02h, an older Trident chip,
    // ends the probe with plain VGA.
    uint8_t id = read_indexed_register(0x0B, 0x3C4);
    if (id == 0x02) return DISPLAY_VGA;
    for (uint8_t known : TRIDENT_IDS)
        if (id == known) return DISPLAY_TRIDENT;

    // Oak Technologies: its index port 3DEh, written 1Ah, reads back 5Ah or
    // 7Ah.
    delayed_out(0x3DE, 0x1A);
    uint8_t oak = delayed_in(0x3DE);
    if (oak == 0x5A || oak == 0x7A) return DISPLAY_OAK;

    // Tseng Labs: open the extended registers (03h to 3BFh, A0h to the mode
    // control port; left open), then check that bit 4 of attribute
    // register 16h can be changed.  Bit 0 of the miscellaneous output
    // register chooses the colour (3Dxh) or monochrome (3Bxh) ports.
    uint16_t base = (delayed_in(0x3CC) & 1) ? 0x3D0 : 0x3B0;
    delayed_out(0x3BF, 0x03);
    delayed_out(base + 0x08, 0xA0);
    uint16_t status_port = base + 0x0A;
    uint8_t old = attribute_16h(status_port, false, 0);
    attribute_16h(status_port, true, old ^ 0x10);
    uint8_t changed = attribute_16h(status_port, false, 0);
    attribute_16h(status_port, true, old);
    if (changed == old) return DISPLAY_VGA;

    // ... and that the low four bits of CRT controller register 33h (the
    // ET4000's extended start address) can be changed.
    base = (delayed_in(0x3CC) & 1) ? 0x3D4 : 0x3B4;
    delayed_out(base, 0x33);
    old = delayed_in(base + 1);
    delayed_out(base + 1, old ^ 0x0F);
    changed = delayed_in(base + 1);
    delayed_out(base + 1, old);
    return ((changed ^ old) & 0x0F) == 0 ? DISPLAY_VGA : DISPLAY_TSENG;
}

}  // namespace selfpic
