// PUTKEY KEYS: puts keys into the BIOS keyboard buffer (INT 16h AH=05h),
// where the next program that reads the keyboard finds them.
//
// KEYS is the rest of the command line, blanks before it skipped.  Each
// character is one key with that character code and scan code 0, except:
//   #SS   a key with character code 0 and scan code SSh (two hex digits),
//         such as a function key: #3B is F1;
//   =CC   a key with character code CCh (two hex digits) and scan code 0:
//         =20 is a blank, =0D Enter, =23 '#', =3D '='.
//
// Exit code: 0 all keys stored; 1 the buffer was full; 2 a malformed #
// or = form (the keys before it are stored).
#include "tools/dos/dos_tool.h"

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = tool::lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

uint8_t tool_main() {
    const char* p = reinterpret_cast<const char*>(psp + 0x81);
    const char* end = p + (psp[0x80] < 0x7E ? psp[0x80] : 0x7E);
    while (p < end && *p == ' ') ++p;
    while (p < end) {
        uint8_t scan = 0, code = uint8_t(*p++);
        if (code == '#' || code == '=') {
            int hi = p < end ? hex_digit(p[0]) : -1;
            int lo = p + 1 < end ? hex_digit(p[1]) : -1;
            if (hi < 0 || lo < 0) return 2;
            uint8_t value = uint8_t(hi << 4 | lo);
            p += 2;
            if (code == '#') scan = value, code = 0;
            else code = value;
        }
        BiosRegs r;
        r.eax = 0x0500;
        r.ecx = uint16_t(scan << 8 | code);
        bios_call(0x16, r);
        if (uint8_t(r.eax) != 0) return 1;
    }
    return 0;
}
