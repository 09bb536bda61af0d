// Far-memory access for the drawing loop: reads of the picture's rows and
// stores into display memory, each addressed by a 16-bit offset within a
// segment chosen beforehand.  Offsets wrap within their segment (FFFFh + 1
// is 0000h), as they do in real mode.
//
// The DOS build keeps the source segment in FS and the video segment in GS,
// which the compiler never uses, so every access below is one instruction
// with a segment override.  BIOS calls made through the platform layer
// preserve FS and GS.  The host build binds the same operations to the
// simulated PC, which checks every read against the end of the image.
#pragma once
#include <stdint.h>

namespace selfpic::far {

#if defined(SELFPIC_DOS)

// Chooses the segment that source_byte() reads from.
inline void set_source_segment(uint16_t segment) {
    asm volatile("movw %w0, %%fs" : : "r"(segment));
}
// Chooses the segment that the video_* stores reach.
inline void set_video_segment(uint16_t segment) {
    asm volatile("movw %w0, %%gs" : : "r"(segment));
}
inline uint8_t source_byte(uint16_t offset) {
    uint8_t v;
    asm volatile("movb %%fs:(%1), %0" : "=q"(v) : "r"(uint32_t(offset)) : "memory");
    return v;
}
inline void video_store(uint16_t offset, uint8_t value) {
    asm volatile("movb %0, %%gs:(%1)" : : "q"(value), "r"(uint32_t(offset)) : "memory");
}
// Stores `count` copies of `value` from `offset` on (rep stosb).
inline void video_fill(uint16_t offset, uint8_t value, uint16_t count) {
    uint32_t di = offset, cx = count;
    asm volatile("pushw %%es\n\t"
                 "pushw %%gs\n\t"
                 "popw %%es\n\t"
                 "rep stosb\n\t"
                 "popw %%es"
                 : "+D"(di), "+c"(cx)
                 : "a"(value)
                 : "memory");
}
// Copies `count` bytes from source offset `from` to video offset `to`, one
// forward block copy (rep movsb from FS:SI to GS:DI).
inline void copy_to_video(uint16_t from, uint16_t to, uint16_t count) {
    uint32_t si = from, di = to, cx = count;
    asm volatile("pushw %%es\n\t"
                 "pushw %%gs\n\t"
                 "popw %%es\n\t"
                 "rep movsb %%fs:(%%si), %%es:(%%di)\n\t"
                 "popw %%es"
                 : "+S"(si), "+D"(di), "+c"(cx)
                 :
                 : "memory");
}

#else  // host build: implemented by the simulated-PC backend

void set_source_segment(uint16_t segment);
void set_video_segment(uint16_t segment);
uint8_t source_byte(uint16_t offset);
void video_store(uint16_t offset, uint8_t value);
void video_fill(uint16_t offset, uint8_t value, uint16_t count);
void copy_to_video(uint16_t from, uint16_t to, uint16_t count);

#endif

}  // namespace selfpic::far
