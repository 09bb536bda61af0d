// TIMEEXEC PROG.EXE [TAIL]: runs PROG.EXE with the command tail TAIL and
// prints how long it ran, in clocks of the programmable interval timer
// (1,193,182 a second), and its exit code:
//
//   PIT_CLOCKS=n EXIT=c
//
// The clock is PIT channel 0 in mode 2 (rate generator) with count 0, which
// keeps the BIOS tick at its usual 18.2 Hz but counts down by one per clock
// (mode 3, the BIOS's square wave, counts by two).  A time stamp is the BIOS
// tick count at 0040:006Ch times 65536 plus the clocks gone since that tick.
// The child must leave IRQ 0 and the BIOS tick handler running.
//
// Exit code: 0 the child ran (its own code is in the output); 1 bad
// arguments; 2 the memory block could not be shrunk; 3 DOS EXEC failed.
#include "tools/dos/dos_tool.h"

namespace {

// PIT channel 0 and its mode/command register.
constexpr uint16_t PIT_CHANNEL0 = 0x40;
constexpr uint16_t PIT_COMMAND = 0x43;
// Command bytes: channel 0, low then high byte, mode 2, binary; channel 0
// counter latch.
constexpr uint8_t PIT_CH0_MODE2 = 0x34;
constexpr uint8_t PIT_CH0_LATCH = 0x00;

// The BIOS data area's tick count and the ticks in a day, after which the
// BIOS starts it from 0 again.
constexpr uint16_t BIOS_DATA_SEGMENT = 0x40;
constexpr uint16_t BIOS_TICKS_OFFSET = 0x6C;
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

// Paragraphs the tool keeps when it shrinks its block: its whole 64 KB
// segment, which holds the stack at its top.
constexpr uint16_t OWN_PARAGRAPHS = 0x1000;

constexpr uint8_t CR = 0x0D;

uint32_t bios_ticks() {
    uint32_t ticks;
    asm volatile("pushw %%es\n\t"
                 "movw %w1, %%es\n\t"
                 "movl %%es:(%2), %0\n\t"
                 "popw %%es"
                 : "=r"(ticks)
                 : "r"(BIOS_DATA_SEGMENT), "r"(uint32_t(BIOS_TICKS_OFFSET))
                 : "memory");
    return ticks;
}

void set_rate_generator() {
    selfpic::platform::disable_interrupts();
    port_out_byte(PIT_COMMAND, PIT_CH0_MODE2);
    port_out_byte(PIT_CHANNEL0, 0);  // count 0: 65536 clocks a tick
    port_out_byte(PIT_CHANNEL0, 0);
    selfpic::platform::enable_interrupts();
}

struct Stamp {
    uint32_t ticks;
    uint16_t gone;  // clocks since the tick
};

// The tick count and the latched counter of the same moment: a tick that
// comes between the two reads of the tick count around the latch changes
// it, and then both are taken again, so no stamp can be one tick (65536
// clocks) off.  The latched count waits in the counter until read, so it is
// read after the second tick count, which keeps the work between the latch
// and the child short.
Stamp stamp() {
    Stamp s;
    uint32_t after;
    do {
        s.ticks = bios_ticks();
        port_out_byte(PIT_COMMAND, PIT_CH0_LATCH);
        after = bios_ticks();
        uint8_t low = port_in_byte(PIT_CHANNEL0);
        uint8_t high = port_in_byte(PIT_CHANNEL0);
        // The counter runs down from 65536 (read as 0) to 1.
        s.gone = uint16_t(-uint16_t(high << 8 | low));
    } while (after != s.ticks);
    return s;
}

uint32_t clocks_between(const Stamp& from, const Stamp& to) {
    uint32_t ticks = to.ticks - from.ticks;
    if (to.ticks < from.ticks) ticks += TICKS_PER_DAY;  // midnight passed
    return (ticks << 16) + to.gone - from.gone;
}

// The EXEC parameter block (DOS 4Bh, AL=0).
struct __attribute__((packed)) ExecBlock {
    uint16_t environment;  // 0: a copy of the tool's own
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
};

char program[128];
uint8_t tail[128];  // length, characters, CR
ExecBlock block;
char line[48];

// The block points at the tail and at the tool's own (unused) FCBs in its
// PSP; the environment is a copy of the tool's.
void fill_exec_block() {
    const uint16_t segment = own_segment();
    block.environment = 0;
    block.tail_offset = uint16_t(offset_of(tail));
    block.tail_segment = segment;
    block.fcb1_offset = 0x5C;
    block.fcb1_segment = segment;
    block.fcb2_offset = 0x6C;
    block.fcb2_segment = segment;
}

bool shrink_own_block() {
    BiosRegs r;
    r.eax = 0x4A00;
    r.ebx = OWN_PARAGRAPHS;
    r.es = own_segment();
    bios_call(0x21, r);
    return !(r.eflags & FLAG_CARRY);
}

// Runs `program` with `tail`; gives DOS's error code, or 0 when it ran.
// The call is made here rather than through intcall so that little but
// the child runs between the two stamps.  DOS gives back SS:SP and nothing
// else, so every register the compiler keeps is saved on the stack.
uint16_t exec_child() {
    uint16_t result = 0x4B00;
    uint8_t failed;
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "int $0x21\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popl %%ebp\n\t"
                 "setc %1"
                 : "+a"(result), "=qm"(failed)
                 : "d"(offset_of(program)), "b"(offset_of(&block))
                 : "ecx", "esi", "edi", "memory", "cc");
    return failed ? result : 0;
}

// DOS 4Dh: the child's exit code (AL).
uint8_t child_exit_code() {
    BiosRegs r;
    r.eax = 0x4D00;
    bios_call(0x21, r);
    return uint8_t(r.eax);
}

char* put_text(char* at, const char* text) {
    while (*text) *at++ = *text++;
    return at;
}

char* put_decimal(char* at, uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    while (n) *at++ = digits[--n];
    return at;
}

void print(const char* from, const char* to) {
    tool::write_own(1, from, uint16_t(to - from));
}

// Splits the tool's command tail: the first word is the program's name,
// everything behind it (its leading blank included) the child's tail.
bool parse_tail() {
    const char* p = reinterpret_cast<const char*>(psp + 0x81);
    const char* end = p + (psp[0x80] < 0x7E ? psp[0x80] : 0x7E);
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    int n = 0;
    while (p < end && *p != ' ' && *p != '\t' && *p != CR) {
        if (n == int(sizeof program) - 1) return false;
        program[n++] = *p++;
    }
    if (n == 0) return false;
    program[n] = 0;
    uint8_t length = 0;
    while (p < end && *p != CR) tail[1 + length++] = uint8_t(*p++);
    tail[0] = length;
    tail[1 + length] = CR;
    return true;
}

}  // namespace

uint8_t tool_main() {
    if (!parse_tail()) return 1;
    if (!shrink_own_block()) return 2;
    set_rate_generator();
    fill_exec_block();
    const Stamp start = stamp();
    const uint16_t error = exec_child();
    const Stamp end = stamp();
    char* at = line;
    if (error) {
        at = put_decimal(put_text(at, "EXEC failed, DOS error "), error);
        at = put_text(at, "\r\n");
        print(line, at);
        return 3;
    }
    const uint8_t code = child_exit_code();
    at = put_decimal(put_text(at, "PIT_CLOCKS="), clocks_between(start, end));
    at = put_decimal(put_text(at, " EXIT="), code);
    at = put_text(at, "\r\n");
    print(line, at);
    return 0;
}
