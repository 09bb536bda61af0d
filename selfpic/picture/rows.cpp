// The row writers: a raw row is one block copy, a run-length row is decoded
// straight into video memory.  Both go through the row primitives of
// farptr.h, which read nothing at or behind the cursor's end, so a row
// stream cut short is never read behind.
#include "selfpic/picture/rows.h"

#include "selfpic/phases.h"
#include "selfpic/picture/picture.h"
#include "selfpic/platform/farptr.h"

namespace selfpic {

far::RunLengthSpan row_span(uint16_t write_offset) {
    far::RunLengthSpan span;
    span.pixels = 0;
    span.store_end = state.source.clip;
    span.row_end = state.source.source_bytes_per_row;
    span.video = write_offset;
    span.pending = 0;
    return span;
}

bool write_span(ReadCursor& cursor, far::RunLengthSpan& span, bool run_length, bool step_banks) {
    const uint16_t start = cursor.offset;
    const far::RowPrimitive write = run_length ? far::decode_run_length : far::copy_raw_row;
    far::RowStatus status;
    while ((status = write(cursor, span)) == far::ROW_WRAPPED)
        if (step_banks) select_bank(state.bank.current_bank + 1);
    if (run_length) state.source.bytes_consumed += uint16_t(cursor.offset - start);
    return status == far::ROW_COMPLETE;
}

bool decode_rle_row(ReadCursor& cursor, uint16_t write_offset) {
    far::RunLengthSpan span = row_span(write_offset);
    return write_span(cursor, span, true, false);
}

bool write_row(ReadCursor& cursor, uint16_t write_offset) {
    if (picture_header.encoding == ENCODING_RUN_LENGTH) return decode_rle_row(cursor, write_offset);
    far::RunLengthSpan span = row_span(write_offset);
    return write_span(cursor, span, false, false);
}

void set_map_mask(uint8_t mask) {
    platform::port_out_byte(0x3C4, 0x02);
    platform::port_out_byte(0x3C5, mask);
}

}  // namespace selfpic
