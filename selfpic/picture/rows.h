// The row writer that the unbanked writers (rows.cpp) and the banked writer
// (display/bank.cpp) share.  The source segment and the video segment are
// chosen beforehand (farptr.h).
#pragma once
#include <stdint.h>

#include "selfpic/state.h"

namespace selfpic {

// Writes one row (or one plane of a row) from the cursor to video offset
// `write_offset`, as write_row does.  Where the write offset wraps to 0,
// `step_banks` maps the next bank before anything further is read or
// stored; without it the offset wraps within the mapped bank.
bool write_row_stepping(ReadCursor& cursor, uint16_t write_offset, bool step_banks);

}  // namespace selfpic
