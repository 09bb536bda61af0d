// KEYSTAT FILE: writes to FILE whether a key waits in the BIOS keyboard
// buffer (INT 16h AH=01h), without taking it out.
//
// File format, 3 bytes: 1 when a key waits, else 0; its character code;
// its scan code (both 0 when none waits).
//
// Exit code: 0 written; 1 bad arguments; 2 the file could not be created;
// 3 the write failed.
#include "tools/dos/dos_tool.h"

uint8_t tool_main() {
    char* words[2];
    if (tool::split_tail(words, 2) != 1) return 1;
    BiosRegs r;
    r.eax = 0x0100;
    bios_call(0x16, r);
    uint8_t status[3] = {0, 0, 0};
    if (!(r.eflags & FLAG_ZERO)) {
        status[0] = 1;
        status[1] = uint8_t(r.eax);
        status[2] = uint8_t(r.eax >> 8);
    }
    int handle = tool::create_file(words[0]);
    if (handle < 0) return 2;
    bool ok = tool::write_own(handle, status, 3);
    tool::close_file(handle);
    return ok ? 0 : 3;
}
