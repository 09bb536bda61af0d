// The row writers: a raw row is one block copy, a run-length row is decoded
// straight into video memory.  Both go through the row primitives of
// farptr.h, which read nothing at or behind the cursor's end, so a row
// stream cut short is never read behind.
#include "selfpic/picture/rows.h"

#include "selfpic/phases.h"
#include "selfpic/picture/picture.h"
#include "selfpic/platform/farptr.h"

namespace selfpic {

bool write_row_stepping(ReadCursor& cursor, uint16_t write_offset, bool step_banks) {
    const RowSource& src = state.source;
    const uint16_t start = cursor.offset;
    const bool run_length = picture_header.encoding == ENCODING_RUN_LENGTH;
    // Run-length rows: the first `clip` pixels stored, the row read to its
    // end.  Raw rows: `clip` bytes copied.
    far::RunLengthSpan span = {0, src.clip, run_length ? src.source_bytes_per_row : src.clip,
                               write_offset, 0, 0};
    far::RowStatus status;
    while ((status = run_length ? far::decode_run_length(cursor, span)
                                : far::copy_raw_row(cursor, span)) == far::ROW_WRAPPED)
        if (step_banks) select_bank(state.bank.current_bank + 1);
    if (run_length) {
        state.source.bytes_consumed += uint16_t(cursor.offset - start);
    } else {
        // The rest of the row is skipped unread.  A position past the end
        // of the segment leaves nothing readable for a following plane.
        const uint32_t next = uint32_t(start) + uint16_t(src.source_bytes_per_row);
        cursor.offset = uint16_t(next);
        if (next > 0xFFFF) cursor.end = 0;
    }
    return status == far::ROW_COMPLETE;
}

bool write_row(ReadCursor& cursor, uint16_t write_offset) {
    return write_row_stepping(cursor, write_offset, false);
}

void set_map_mask(uint8_t mask) {
    platform::port_out_byte(0x3C4, 0x02);
    platform::port_out_byte(0x3C5, mask);
}

}  // namespace selfpic
