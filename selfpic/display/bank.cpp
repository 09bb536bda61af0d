// Placeholder until bank selection lands.
#include "selfpic/phases.h"
namespace selfpic {
void select_bank(uint16_t) {}
bool write_banked_row(const BankedRowEntry&, ReadCursor&) { return true; }
bool decode_rle_row_banked(ReadCursor&, uint16_t) { return true; }
}  // namespace selfpic
