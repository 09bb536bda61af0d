// A video BIOS call on a simulated machine, for the adapter model tests.
#pragma once
#include <stdint.h>

#include "pcsim/machine.h"

namespace pcsim::test {

inline BiosRegs bios(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                     uint16_t dx = 0, uint8_t* buffer = nullptr) {
    BiosRegs r;
    r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx, r.buffer = buffer;
    m.video_bios(r);
    return r;
}

}  // namespace pcsim::test
