// The DOS backend's one way into DOS and the BIOS: a register set that is
// loaded before a software interrupt and filled from the registers after
// it.  Shared by the program's platform layer and the small DOS tools.
#pragma once
#include <stdint.h>

namespace selfpic::dos {

// Register images, in the order that intcall reads and writes them.
struct BiosRegs {
    uint32_t eax, ebx, ecx, edx, esi, edi;
    uint16_t ds, es;
    uint32_t eflags;  // after the call only
};
static_assert(sizeof(BiosRegs) == 32, "intcall addresses BiosRegs by fixed offsets");

constexpr uint32_t FLAG_CARRY = 0x0001;
constexpr uint32_t FLAG_ZERO = 0x0040;

// Loads eax..edi, ds and es from *in, calls the handler of interrupt
// `vector` as INT would (flags pushed, interrupts off, far call through the
// vector table), then stores every register and the flags into *out (which
// may be `in`).  Preserves EBX, ESI, EDI, EBP, DS, ES, FS and GS of the
// caller, and returns with the direction flag clear.
extern "C" void intcall(uint8_t vector, const BiosRegs* in, BiosRegs* out);

// Calls interrupt `vector` with `r`, whose fields receive the results.
inline void bios_call(uint8_t vector, BiosRegs& r) { intcall(vector, &r, &r); }

// The segment that DS holds: the program's own (DS = ES = SS = CS).
inline uint16_t own_segment() {
    uint16_t s;
    asm("movw %%cs, %0" : "=r"(s));
    return s;
}

// A pointer into the program's segment as the 16-bit offset that DOS and
// the BIOS take.
inline uint32_t offset_of(const void* p) { return uint32_t(uintptr_t(p)) & 0xFFFF; }

}  // namespace selfpic::dos
