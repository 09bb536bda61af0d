// Bank selection and row writing in the banked 640x480x256 modes: the
// screen spans banks 0 to 4 of 64 KB, one of which at a time is mapped
// into the window at A000h.  A row is written after its first bank is
// mapped; a row that may run past the end of its bank (its straddle flag
// is set) maps the next bank as soon as its write offset wraps to 0.
#include "selfpic/phases.h"
#include "selfpic/picture/picture.h"
#include "selfpic/platform/farptr.h"

namespace selfpic {

using namespace platform;

namespace {

// The two helpers below stay out of line: the DOS program is small, and
// only the few rows that cross a bank end pay for the calls.

// Stores one byte and moves the write offset on.  A wrap to 0 means the
// byte just stored was the last of the mapped bank: the next bank is
// mapped at once, before anything further is read or stored.
__attribute__((noinline)) void store_stepping(uint16_t& offset, uint8_t value) {
    far::video_store(offset, value);
    if (++offset == 0) select_bank(state.bank.current_bank + 1);
}

// The byte at the cursor, moving the cursor on; -1 when the cursor has
// reached its end.  An offset that runs past FFFFh leaves nothing readable
// in the segment.
__attribute__((noinline)) int16_t next_byte(ReadCursor& cursor) {
    if (cursor.offset >= cursor.end) return -1;
    uint8_t value = far::source_byte(cursor.offset);
    if (++cursor.offset == 0) cursor.end = 0;
    return value;
}

// Writes a row that may run past the end of its bank.  A raw row is its
// first `clip` bytes, copied one by one; a run-length row is decoded as
// decode_rle_row decodes it, every byte read counted in bytes_consumed.
// False when the row's data ran into the cursor's end.
bool write_straddling_row(ReadCursor& cursor, uint16_t write_offset, bool run_length) {
    RowSource& source = state.source;
    const int16_t length = run_length ? source.source_bytes_per_row : source.clip;
    if (!run_length && length <= 0) return true;
    // 32 bits, as in decode_rle_row: a last run cannot carry the counter
    // past the largest row length and back below `clip`.
    int32_t pixels = 0;
    do {
        int16_t value = next_byte(cursor);
        if (value < 0) return false;
        uint8_t count = 1;
        if (run_length) {
            ++source.bytes_consumed;
            if ((value & 0xC0) == 0xC0) {
                count = value & 0x3F;
                value = next_byte(cursor);
                if (value < 0) return false;
                ++source.bytes_consumed;
            }
        }
        for (; count != 0; --count, ++pixels)
            if (pixels < source.clip) store_stepping(write_offset, uint8_t(value));
    } while (pixels < length);
    return true;
}

}  // namespace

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
    return write_straddling_row(cursor, write_offset, true);
}

bool write_banked_row(const BankedRowEntry& entry, ReadCursor& cursor) {
    select_bank(entry.bank);
    // A row that ends inside its bank: the unbanked writers, raw or
    // run-length.
    if (entry.straddle == 0) return write_row(cursor, entry.offset);
    return write_straddling_row(cursor, entry.offset,
                                picture_header.encoding == ENCODING_RUN_LENGTH);
}

}  // namespace selfpic
