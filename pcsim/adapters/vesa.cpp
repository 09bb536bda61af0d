// A VGA with a VESA BIOS extension: controller and mode information, mode
// 101h (640x480x256 packed) with window A at A000h, window control through
// function 4F05h and through the window function in the ROM.
#include <stdio.h>

#include <algorithm>
#include <cstring>

#include "pcsim/adapters/svga.h"
#include "pcsim/machine.h"

namespace pcsim {

namespace {

constexpr uint16_t VBE_OK = 0x004F, VBE_FAILED = 0x014F;
constexpr uint16_t OEM_STRING_OFFSET = 0x01C0;
// Where a VBE 2.0 block keeps the mode list and the OEM string.
constexpr uint16_t BLOCK_MODE_LIST = 0x0022, BLOCK_OEM_DATA = 0x0100;
constexpr uint16_t VBE2_BLOCK_SIZE = 512, VBE1_BLOCK_SIZE = 256;
const char OEM_STRING[] = "pcsim VBE";

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}

// The mode list from `at` up to `end`, FFFFh appended when `terminated`.
void put_mode_list(uint8_t* at, const uint8_t* end, const std::vector<uint16_t>& modes,
                   bool terminated) {
    for (uint16_t m : modes) {
        if (at + 2 > end) return;
        put16(at, m), at += 2;
    }
    if (terminated && at + 2 <= end) put16(at, 0xFFFF);
}

}  // namespace

// No BIOS mode number selects the packed mode: only function 4F02h does.
Vesa::Vesa(const VesaConfig& config) : Svga(0xFF), config_(config) {
    scan_line_ = config.bytes_per_scan_line;
}

std::vector<uint8_t> Vesa::rom_image() const {
    std::vector<uint8_t> rom = Vga::rom_image();
    rom[WINDOW_FUNCTION_OFFSET] = 0xCB;  // RETF
    std::memcpy(&rom[OEM_STRING_OFFSET], OEM_STRING, sizeof OEM_STRING);
    if (!config_.vbe2_block)
        put_mode_list(&rom[MODE_LIST_OFFSET], rom.data() + rom.size(), config_.modes,
                      config_.list_terminated);
    return rom;
}

bool Vesa::listed(uint16_t mode) const {
    return std::find(config_.modes.begin(), config_.modes.end(), mode) != config_.modes.end();
}

bool Vesa::window_control(BiosRegs& regs) {
    const uint8_t bh = regs.bx >> 8, bl = regs.bx & 0xFF;
    if (bl != 0 || bh > 1) return false;  // window A only
    if (bh == 0)
        window_ = regs.dx;
    else
        regs.dx = window_;
    return true;
}

bool Vesa::video_bios(BiosRegs& regs) {
    if ((regs.ax >> 8) != 0x4F) {
        if (!Svga::video_bios(regs)) return false;
        if ((regs.ax >> 8) == 0x00) vbe_mode_ = mode_;
        return true;
    }
    switch (regs.ax & 0xFF) {
    case 0x00:  // controller information: the 256- or 512-byte block
        if (config_.status == VBE_OK && regs.buffer) {
            uint8_t* b = regs.buffer;
            const uint16_t size = config_.vbe2_block ? VBE2_BLOCK_SIZE : VBE1_BLOCK_SIZE;
            std::fill_n(b, size, uint8_t(0));
            std::memcpy(b, "VESA", 4);
            put16(b + 0x04, uint16_t((config_.version_major << 8) | config_.version_minor));
            put16(b + 0x06, OEM_STRING_OFFSET), put16(b + 0x08, 0xC000);
            put16(b + 0x0E, MODE_LIST_OFFSET), put16(b + 0x10, 0xC000);
            put16(b + 0x12, VRAM_SIZE >> 16);
            if (config_.vbe2_block) {
                std::memcpy(b + BLOCK_OEM_DATA, OEM_STRING, sizeof OEM_STRING);
                put16(b + 0x06, uint16_t(regs.di + BLOCK_OEM_DATA)), put16(b + 0x08, regs.es);
                put16(b + 0x0E, uint16_t(regs.di + BLOCK_MODE_LIST)), put16(b + 0x10, regs.es);
                put_mode_list(b + BLOCK_MODE_LIST, b + BLOCK_OEM_DATA, config_.modes,
                              config_.list_terminated);
            }
        }
        regs.ax = config_.status;
        return true;
    case 0x01: {  // mode information
        if ((regs.cx & 0x1FF) != 0x101 || !listed(0x101)) {
            regs.ax = VBE_FAILED;
            return true;
        }
        if (regs.buffer) {
            uint8_t* b = regs.buffer;
            std::fill_n(b, 256, uint8_t(0));
            put16(b + 0x00, 0x001B);  // supported, extended info, colour graphics
            b[0x02] = 0x07;           // window A: exists, readable, writable
            put16(b + 0x04, config_.win_granularity);
            put16(b + 0x06, config_.win_size);
            put16(b + 0x08, 0xA000);
            if (config_.window_function) put16(b + 0x0C, WINDOW_FUNCTION_OFFSET), put16(b + 0x0E, 0xC000);
            put16(b + 0x10, config_.bytes_per_scan_line);
            put16(b + 0x12, 640);
            put16(b + 0x14, config_.y_resolution);
            b[0x16] = 8, b[0x17] = 16;  // character cell
            b[0x18] = 1;                // planes
            b[0x19] = 8;                // bits per pixel
            b[0x1A] = 1;                // banks
            b[0x1B] = 4;                // packed pixel
            b[0x1D] = uint8_t(VRAM_SIZE / (uint32_t(config_.bytes_per_scan_line) * 480 + 1));
            b[0x1E] = 1;
        }
        regs.ax = VBE_OK;
        return true;
    }
    case 0x02: {  // set mode; bit 15 keeps memory
        const uint16_t mode = regs.bx & 0x3FFF;
        if (regs.bx & 0x4000) {
            regs.ax = VBE_FAILED;  // no linear frame buffer
        } else if (mode < 0x100) {
            set_mode(uint8_t(mode & 0x7F), !(regs.bx & 0x8000));
            vbe_mode_ = mode_;
            regs.ax = VBE_OK;
        } else if (mode == 0x101 && listed(0x101)) {
            enter_extended(0x13, !(regs.bx & 0x8000));
            vbe_mode_ = 0x101;
            regs.ax = VBE_OK;
        } else {
            regs.ax = VBE_FAILED;
        }
        return true;
    }
    case 0x03:
        regs.bx = vbe_mode_;
        regs.ax = VBE_OK;
        return true;
    case 0x05:
        regs.ax = window_control(regs) ? VBE_OK : VBE_FAILED;
        return true;
    }
    return false;
}

// The routine answers only where the mode information puts it (any
// segment:offset reaching C0000h + WINDOW_FUNCTION_OFFSET) and only to
// AX = 4F05h, BH = 00h (set the position), BL = 00h (window A).
void Vesa::vbe_window_function(uint16_t segment, uint16_t offset, BiosRegs& regs) {
    char buf[96];
    if (!config_.window_function)
        throw MachineFault{"far call to a window function that the VESA BIOS does not offer"};
    const uint32_t target = ((uint32_t(segment) << 4) + offset) & 0xFFFFF;
    if (target != 0xC0000u + WINDOW_FUNCTION_OFFSET) {
        snprintf(buf, sizeof buf, "far call to %04X:%04X, not the window function at C000:%04X", segment,
                 offset, WINDOW_FUNCTION_OFFSET);
        throw MachineFault{buf};
    }
    if (regs.ax != 0x4F05 || regs.bx != 0x0000) {
        snprintf(buf, sizeof buf, "window function called with AX=%04X BX=%04X, not AX=4F05 BX=0000", regs.ax,
                 regs.bx);
        throw MachineFault{buf};
    }
    window_control(regs);
}

std::unique_ptr<Adapter> make_vesa(const VesaConfig& config) {
    return std::make_unique<Vesa>(config);
}

}  // namespace pcsim
