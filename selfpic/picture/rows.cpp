// Placeholder until the row writers land.
#include "selfpic/phases.h"
namespace selfpic {
bool write_row(ReadCursor&, uint16_t) { return true; }
bool decode_rle_row(ReadCursor&, uint16_t) { return true; }
void set_map_mask(uint8_t) {}
}  // namespace selfpic
