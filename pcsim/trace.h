// The ordered record of what a program asked of the simulated PC: every
// port access, service call, interrupt disable and enable, console text and
// the exit.  Memory accesses are not recorded; tests read memory directly.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace pcsim {

struct TraceEvent {
    enum Kind : uint8_t {
        OUT8,     // port, value
        OUT16,    // port, value (low byte to port, high byte to port + 1)
        IN8,      // port, value read
        SERVICE,  // vector (10h, 16h, 1Ah, 21h) and the registers on entry
        FARCALL,  // far call to a BIOS routine (the VBE window function)
        CLI,
        STI,
        CONSOLE,  // text printed by DOS function 09h
        EXIT,     // value = exit code
    };
    Kind kind;
    uint16_t port = 0;
    uint16_t value = 0;
    uint8_t vector = 0;
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t segment = 0, offset = 0;  // FARCALL target
    std::string text;
};

// One line per event, for comparisons in tests:
//   "out 3C4 02", "outw 3CE 050F", "in 3DA 08", "cli", "sti",
//   "int 10 ax=0013 bx=0000 cx=0000 dx=0000",
//   "call F000:1320 ax=4F05 bx=0000 dx=0030", "print <text>", "exit 02".
// Hex digits are upper-case ("int 1A ...", "int 21 ax=251C ...").  Services
// without entry registers of their own (INT 16h, INT 1Ah, INT 21h 35h/62h)
// show the function in AX and zeros elsewhere; for INT 21h 25h, DX is the
// handler's offset and the event's `segment` its segment (DS).
std::string to_string(const TraceEvent& event);

using Trace = std::vector<TraceEvent>;

// The lines of `trace`, optionally only those whose text starts with one of
// `prefixes` (for example {"out", "outw", "in"} for the port accesses alone).
// A prefix that ends in a letter matches only a whole word: "in" takes
// "in 3DA 08" but not "int 10 ...", "out" not "outw ...".
std::vector<std::string> lines(const Trace& trace,
                               const std::vector<std::string>& prefixes = {});

}  // namespace pcsim
