// Bank selection and row writing in the banked 640x480x256 modes: the
// screen spans banks 0 to 4 of 64 KB, one of which at a time is mapped
// into the window at A000h.  A row is written after its first bank is
// mapped; a row that may run past the end of its bank (its straddle flag
// is set) maps the next bank as soon as its write offset wraps to 0.
#include "selfpic/phases.h"
#include "selfpic/picture/picture.h"
#include "selfpic/picture/rows.h"

namespace selfpic {

using namespace platform;

void select_bank(uint16_t request) {
    uint8_t bank = uint8_t(request);
    // Rows inside the mapped bank cost no port access and no BIOS call.
    if (bank == state.bank.current_bank) return;
    state.bank.current_bank = bank;

    // Tseng and Oak hold the bank in both nibbles (read and write bank).
    uint8_t both_nibbles = uint8_t((bank & 0x0F) * 0x11);
    switch (state.display) {
    case DISPLAY_PARADISE:
        // Unlock (GC 0Fh = 05h), then GC 09h, which counts 4 KB units.
        port_out_word(0x3CE, 0x050F);
        port_out_word(0x3CE, uint16_t(uint8_t(bank << 4)) << 8 | 0x09);
        break;
    case DISPLAY_ATI: {
        // Extended register B2h: the bank goes into bits 1 to 4, bits 7,
        // 6, 5 and 0 keep their values.
        uint16_t port = state.bank.ati_port;
        disable_interrupts();
        port_out_byte(port, 0xB2);
        uint8_t value = uint8_t((port_in_byte(port + 1) & 0xE1) | uint8_t(bank << 1));
        port_out_word(port, uint16_t(value) << 8 | 0xB2);
        enable_interrupts();
        break;
    }
    case DISPLAY_TRIDENT:
        // GC 06h bit 2 set; reading SR 0Bh switches the sequencer to its
        // new-mode registers, where SR 0Eh holds the bank with bit 1
        // inverted.
        disable_interrupts();
        port_out_byte(0x3CE, 0x06);
        port_out_word(0x3CE, uint16_t(port_in_byte(0x3CF) | 0x04) << 8 | 0x06);
        port_out_byte(0x3C4, 0x0B);
        port_in_byte(0x3C5);
        port_out_word(0x3C4, uint16_t(bank ^ 0x02) << 8 | 0x0E);
        enable_interrupts();
        break;
    case DISPLAY_TSENG:
        // Open the extended registers, then the segment select register.
        port_out_byte(0x3BF, 0x03);
        port_out_byte(0x3D8, 0xA0);
        port_out_byte(0x3CD, both_nibbles);
        break;
    case DISPLAY_OAK:
        port_out_word(0x3DE, uint16_t(both_nibbles) << 8 | 0x11);
        break;
    case DISPLAY_VESA: {
        // Window A in units of the window granularity.
        uint16_t position = uint16_t(bank << state.bank.vesa_window_shift);
        if (state.bank.window_function.segment != 0)
            call_vbe_window_function(state.bank.window_function, position);
        else
            set_vbe_window(position);
        break;
    }
    default:
        break;
    }
}

bool decode_rle_row_banked(ReadCursor& cursor, uint16_t write_offset) {
    far::RunLengthSpan span = row_span(write_offset);
    return write_span(cursor, span, true, true);
}

bool write_banked_row(const BankedRowEntry& entry, ReadCursor& cursor) {
    select_bank(entry.bank);
    // A row without the straddle flag ends inside its bank: the unbanked
    // writers, raw or run-length.
    if (entry.straddle == 0) return write_row(cursor, entry.offset);
    if (picture_header.encoding == ENCODING_RUN_LENGTH) return decode_rle_row_banked(cursor, entry.offset);
    far::RunLengthSpan span = row_span(entry.offset);
    return write_span(cursor, span, false, true);
}

}  // namespace selfpic
