// What the DOS test tools share: the PSP with the command tail, DOS and
// BIOS calls through intcall, and a few DOS file helpers.
#pragma once
#include <stdint.h>

#include "selfpic/platform/dos/bios.h"
#include "selfpic/platform/dos/ports.h"

using selfpic::dos::bios_call;
using selfpic::dos::BiosRegs;
using selfpic::dos::FLAG_CARRY;
using selfpic::dos::FLAG_ZERO;
using selfpic::dos::offset_of;
using selfpic::dos::own_segment;
using selfpic::platform::port_in_byte;
using selfpic::platform::port_out_byte;
using selfpic::platform::port_out_word;

// The program segment prefix (com.ld): the tail's length at 80h, its
// characters from 81h, ended by CR.
extern "C" uint8_t psp[256];

extern "C" uint8_t tool_main();

namespace tool {

// Splits the command tail into blank-separated words, each ended by a zero
// byte in place; gives how many were found (at most `max`).
inline int split_tail(char** words, int max) {
    char* p = reinterpret_cast<char*>(psp + 0x81);
    char* end = p + (psp[0x80] < 0x7E ? psp[0x80] : 0x7E);
    *end = 0;
    int n = 0;
    while (n < max) {
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        if (p >= end) break;
        words[n++] = p;
        while (p < end && *p != ' ' && *p != '\t') ++p;
        *p++ = 0;
    }
    return n;
}

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

inline bool same_word(const char* a, const char* b) {
    while (*a && lower(*a) == lower(*b)) ++a, ++b;
    return lower(*a) == lower(*b);
}

// DOS 3Ch: creates (or truncates) `name`; gives the handle, or -1.
inline int create_file(const char* name) {
    BiosRegs r;
    r.eax = 0x3C00;
    r.ecx = 0;
    r.edx = offset_of(name);
    r.ds = own_segment();
    bios_call(0x21, r);
    return (r.eflags & FLAG_CARRY) ? -1 : int(uint16_t(r.eax));
}

// DOS 40h: writes `count` bytes from segment:offset; true when all went.
inline bool write_file(int handle, uint16_t segment, uint16_t offset, uint16_t count) {
    BiosRegs r;
    r.eax = 0x4000;
    r.ebx = uint16_t(handle);
    r.ecx = count;
    r.edx = offset;
    r.ds = segment;
    bios_call(0x21, r);
    return !(r.eflags & FLAG_CARRY) && uint16_t(r.eax) == count;
}

inline bool write_own(int handle, const void* data, uint16_t count) {
    return write_file(handle, own_segment(), uint16_t(offset_of(data)), count);
}

// DOS 3Eh.
inline void close_file(int handle) {
    BiosRegs r;
    r.eax = 0x3E00;
    r.ebx = uint16_t(handle);
    bios_call(0x21, r);
}

}  // namespace tool
