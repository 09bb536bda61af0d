// The row writer that the unbanked writers (rows.cpp), the banked writer
// (display/bank.cpp) and the drawing loop (run.cpp) share.  The source
// segment and the video segment are chosen beforehand (farptr.h).
#pragma once
#include <stdint.h>

#include "selfpic/platform/farptr.h"
#include "selfpic/state.h"

namespace selfpic {

// The span of a row (or plane) of the picture written from video offset
// `write_offset`: its first `clip` pixels are stored; run-length rows are
// read to their end, raw rows skip the rest unread.
far::RunLengthSpan row_span(uint16_t write_offset);

// Writes one row (or plane) from the cursor with `span` (fresh from
// row_span, or with `pixels` and `pending` at 0 and another `video`):
// decoded when `run_length`, its bytes then added to bytes_consumed, else
// copied raw.  Where the write offset wraps to 0, `step_banks` maps the
// next bank before anything further is read or stored; without it the
// offset wraps within the mapped bank.  False when the row ran into the
// cursor's end.
bool write_span(ReadCursor& cursor, far::RunLengthSpan& span, bool run_length, bool step_banks);

}  // namespace selfpic
