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

namespace selfpic {
// state.h: the read position in the source segment and its end.  The DOS
// decoder reads `offset` at byte 0 and `end` (32 bits) at byte 4.
struct ReadCursor;
}  // namespace selfpic

namespace selfpic::far {

// The write side of a row (or plane) that the row primitives below write:
// its pixel counter, its two pixel limits, where the next pixel goes, and
// the rest of a run that a wrap of the write offset split.
struct RunLengthSpan {
    int32_t pixels;     // pixels of the row decoded (copied) so far
    int32_t store_end;  // pixels with a lower index are stored; at most row_end
    int32_t row_end;    // the row ends at the first group boundary at or past it
    uint16_t video;     // offset of the next pixel stored in the video segment
    uint8_t pending;    // pixels of the last run still to come, not yet counted
    uint8_t value;      // their value
};
static_assert(sizeof(RunLengthSpan) == 16, "the DOS primitives address the fields by offset");

// How a row primitive call ended.
enum RowStatus : uint8_t {
    ROW_CUT_SHORT = 0,  // the row needs a byte at or behind the cursor's end
    ROW_COMPLETE = 1,   // the row is written (and, for run-length rows, read) to its end
    ROW_WRAPPED = 2,    // a store landed on offset FFFFh: call again to go on from 0
};

// Decodes code groups from the cursor (the source segment) into video
// memory: one group (or the pending rest of a run), then more while
// `pixels` is below `row_end`.  A call with `pixels` above 0 goes on after
// a wrap: it reads no group once `pixels` has reached row_end.  A literal
// byte (top two bits not both set) is one pixel; a byte C0h + n and the
// value byte behind it are n pixels of that value (none for n = 0).  Each pixel below store_end is stored at
// `video`, which moves on by one.  Every byte read moves the cursor on; no
// byte at or behind the cursor's end is read, and once every readable byte
// is read the cursor's end becomes 0.  ROW_CUT_SHORT: a group needed a
// byte that is not readable; it stores nothing and `pixels` stays in front
// of it.  ROW_WRAPPED: the call ended right behind the store at FFFFh,
// with `pixels` counting the pixels stored and the rest of that run in
// `pending` and `value`.
RowStatus decode_run_length(ReadCursor& cursor, RunLengthSpan& span);

// Copies the raw row's bytes from `pixels` up to store_end, read from the
// cursor's offset + `pixels`, to `video` in one forward block, and moves
// `pixels` and `video` on.  It stops early at the cursor's end
// (ROW_CUT_SHORT), or right behind the store at offset FFFFh (ROW_WRAPPED,
// also when that store is the last).  Unless it wrapped, the cursor then
// moves on by row_end (16 bits), over the rest of the row unread; an offset
// that passes FFFFh ends the cursor (its end becomes 0).
RowStatus copy_raw_row(ReadCursor& cursor, RunLengthSpan& span);

// Either of the two row primitives.
using RowPrimitive = RowStatus (*)(ReadCursor& cursor, RunLengthSpan& span);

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
