// The Motorola 6845 CRT controller as the CGA, the monochrome adapter and
// the Hercules card wire it: an index port and a data port next to it, 18
// registers, and the screen geometry and memory addresses that follow from
// them.  Each card owns one and renders its screen through it.
#pragma once
#include <stdint.h>

#include "pcsim/adapters/adapter.h"

namespace pcsim {

class Crtc6845 {
public:
    static constexpr int REGISTERS = 18;
    // Register numbers of the ones the geometry reads.
    enum Register : uint8_t {
        HORIZONTAL_TOTAL = 0x00,
        HORIZONTAL_DISPLAYED = 0x01,
        VERTICAL_TOTAL = 0x04,
        VERTICAL_DISPLAYED = 0x06,
        MAX_SCAN_LINE = 0x09,
        START_HIGH = 0x0C,
        START_LOW = 0x0D,
        CURSOR_HIGH = 0x0E,
        LIGHT_PEN_HIGH = 0x10,
        LIGHT_PEN_LOW = 0x11,
    };

    // `index_port`: 3B4h or 3D4h; the data port is the one above it.
    explicit Crtc6845(uint16_t index_port) : index_port_(index_port) {}

    // Port accesses: true when `port` is the index or the data port.
    // Registers 00h-0Dh are write-only and read 00h; the cursor address
    // (0Eh, 0Fh) reads back; the light pen (10h, 11h) only reads.  Each
    // register keeps the bits the chip has (6 or 7 or 5 of them).
    bool port_in(uint16_t port, uint8_t& value) const;
    bool port_out(uint16_t port, uint8_t value);

    // A BIOS mode set: registers 00h up to `count` from `values`.
    void load(const uint8_t* values, int count);
    // Register `index` as the chip holds it (for tests and renderings).
    uint8_t reg(int index) const { return index >= 0 && index < REGISTERS ? regs_[index] : 0; }

    // ------------------------------------------------------------ geometry
    // Character clocks displayed per row: R1, but no more than the
    // horizontal total R0 + 1 allows.
    int displayed_columns() const;
    // Character rows displayed: R6, but no more than the vertical total
    // R4 + 1 allows.
    int displayed_rows() const;
    // Scan lines per character row: R9 + 1.
    int scan_lines_per_row() const { return (regs_[MAX_SCAN_LINE] & 0x1F) + 1; }
    // The 14-bit memory address of character `column` in row `row`:
    // start address + row * R1 + column.
    uint16_t memory_address(int row, int column) const;

    // A two-colour graphics screen as the CGA's 640-pixel mode and the
    // Hercules graphics mode fetch it: 16 pixels per character clock from
    // the two bytes at page + (row scan line & ra_mask) * 2000h + (memory
    // address & FFFh) * 2 in `memory` (`size` bytes, a power of two), bit 7
    // the leftmost pixel, white on black.  Empty (0 by 0) when the
    // registers display nothing.
    Image render_graphics(const uint8_t* memory, uint32_t size, uint32_t page,
                          unsigned ra_mask) const;

private:
    const uint16_t index_port_;
    uint8_t index_ = 0;
    uint8_t regs_[REGISTERS] = {};
};

}  // namespace pcsim
