// The unbanked row writers: a raw row is one block copy, a run-length row
// is decoded straight into video memory.  Every read is checked against the
// cursor's end, so a row stream cut short is never read behind.
#include "selfpic/phases.h"
#include "selfpic/picture/picture.h"
#include "selfpic/platform/farptr.h"

namespace selfpic {

// The next byte of the row stream, or -1 when the cursor has reached its
// end.  An offset that runs past FFFFh ends the cursor as well: the row
// cannot go on in the same segment.
static int16_t next_byte(ReadCursor& cursor) {
    if (cursor.offset >= cursor.end) return -1;
    uint8_t b = far::source_byte(cursor.offset);
    if (++cursor.offset == 0) cursor.end = 0;
    ++state.source.bytes_consumed;
    return b;
}

bool decode_rle_row(ReadCursor& cursor, uint16_t write_offset) {
    const int16_t clip = state.source.clip;
    const int16_t length = state.source.source_bytes_per_row;
    // 32 bits: a last run of up to 63 pixels cannot carry it past the
    // largest row length.
    int32_t pixels = 0;
    do {
        int16_t b = next_byte(cursor);
        if (b < 0) return false;
        uint8_t count = 1;
        if ((b & 0xC0) == 0xC0) {
            count = b & 0x3F;
            b = next_byte(cursor);
            if (b < 0) return false;
        }
        if (pixels < clip) {
            int32_t room = clip - pixels;
            uint16_t n = room < count ? uint16_t(room) : count;
            if (n == 1)
                far::video_store(write_offset, uint8_t(b));
            else
                far::video_fill(write_offset, uint8_t(b), n);
            write_offset += n;
        }
        pixels += count;
    } while (pixels < length);
    return true;
}

bool write_row(ReadCursor& cursor, uint16_t write_offset) {
    if (picture_header.encoding == ENCODING_RUN_LENGTH) return decode_rle_row(cursor, write_offset);
    bool complete = true;
    int16_t clip = state.source.clip;
    if (clip > 0) {
        uint32_t available = cursor.offset < cursor.end ? cursor.end - cursor.offset : 0;
        uint16_t n = uint16_t(clip);
        if (n > available) {
            n = uint16_t(available);
            complete = false;
        }
        far::copy_to_video(cursor.offset, write_offset, n);
    }
    // The rest of the row is skipped unread.  A position past the end of
    // the segment leaves nothing readable for a following plane.
    uint32_t next = uint32_t(cursor.offset) + uint16_t(state.source.source_bytes_per_row);
    cursor.offset = uint16_t(next);
    if (next > 0xFFFF) cursor.end = 0;
    return complete;
}

void set_map_mask(uint8_t mask) {
    platform::port_out_byte(0x3C4, 0x02);
    platform::port_out_byte(0x3C5, mask);
}

}  // namespace selfpic
