// The platform operations on DOS that reach memory outside the program's
// segment: the video BIOS ROM, the VBE mode list and display memory, each
// through ES.  The DOS and BIOS calls are in platform.S, the timer-tick
// entry in tick_entry.S; the port, pause and interrupt-flag operations are
// inline (ports.h).
//
// The compiled code runs with DS = ES = SS = CS, the program's segment, and
// keeps FS and GS for the drawing loop (farptr.h): every routine here that
// loads a segment register gives it back.
#include "selfpic/platform/platform.h"

namespace selfpic::platform {

// ------------------------------------------------------------------ far memory

uint8_t read_far_byte(FarAddress a) {
    uint8_t v;
    asm volatile("pushw %%es\n\t"
                 "movw %w1, %%es\n\t"
                 "movb %%es:(%w2), %0\n\t"
                 "popw %%es"
                 : "=q"(v)
                 : "r"(a.segment), "b"(a.offset)
                 : "memory");
    return v;
}

uint16_t read_far_word(FarAddress a) {
    uint16_t v;
    asm volatile("pushw %%es\n\t"
                 "movw %w1, %%es\n\t"
                 "movw %%es:(%w2), %0\n\t"
                 "popw %%es"
                 : "=r"(v)
                 : "r"(a.segment), "b"(a.offset)
                 : "memory");
    return v;
}

void write_display_word(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("pushw %%es\n\t"
                 "movw %w0, %%es\n\t"
                 "movw %w2, %%es:(%w1)\n\t"
                 "popw %%es"
                 :
                 : "r"(segment), "b"(offset), "r"(value)
                 : "memory");
}

uint16_t read_display_word(uint16_t segment, uint16_t offset) {
    return read_far_word({offset, segment});
}

void fill_display_words(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
    uint32_t di = offset, cx = count;
    asm volatile("pushw %%es\n\t"
                 "movw %w2, %%es\n\t"
                 "rep stosw\n\t"
                 "popw %%es"
                 : "+D"(di), "+c"(cx)
                 : "r"(segment), "a"(value)
                 : "memory");
}

}  // namespace selfpic::platform
