// One display adapter of the simulated PC: its I/O ports, its memory as the
// processor sees it at A0000h-BFFFFh, its video BIOS (INT 10h and, for the
// VESA model, the VBE functions), its video BIOS ROM at C0000h, and a
// rendering of its screen.  Each adapter or chipset is a file of its own
// behind this interface.
#pragma once
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace pcsim {

class Machine;

// An RGB picture of the screen, 8 bits per component, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3
    uint32_t pixel(int x, int y) const {  // 0xRRGGBB
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

// Registers of a BIOS call, as the caller loads them and as the BIOS
// leaves them.  Buffers that a call fills are host pointers: the program's
// buffers live in its own static state.
struct BiosRegs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint8_t* buffer = nullptr;  // ES:DI for 1B00h, 4F00h, 4F01h
    uint16_t es = 0, di = 0;    // where `buffer` lies as the program addresses it
};

class Adapter {
public:
    virtual ~Adapter() = default;

    // A short name: "cga", "ega", "vga", "hercules", "none", ...
    virtual std::string name() const = 0;

    // Called once when the adapter is plugged into a machine: it maps its
    // ROM (if any) and sets its start mode.
    virtual void attach(Machine& machine) { machine_ = &machine; }

    // Port accesses that reach this adapter.  `handled` is set to false for
    // a port the adapter does not decode; the machine then reads FFh and
    // drops writes.
    virtual uint8_t port_in(uint16_t port, bool& handled) = 0;
    virtual void port_out(uint16_t port, uint8_t value, bool& handled) = 0;

    // Processor accesses to A0000h-BFFFFh (`linear` in that range).
    // `mapped` is set to false where the adapter has no memory in its
    // current mode: reads then give FFh and writes are lost.
    virtual uint8_t memory_read(uint32_t linear, bool& mapped) = 0;
    virtual void memory_write(uint32_t linear, uint8_t value, bool& mapped) = 0;

    // INT 10h.  Returns false when the BIOS does not know the function
    // (registers unchanged).
    virtual bool video_bios(BiosRegs& regs) = 0;

    // A far call to segment:offset, where the VBE window function may lie
    // (VESA model only).
    virtual void vbe_window_function(uint16_t segment, uint16_t offset, BiosRegs& regs) {
        (void)segment, (void)offset, (void)regs;
    }

    // The current BIOS video mode (INT 10h function 0Fh).
    virtual uint8_t current_mode() const = 0;

    // The screen as the monitor would show it now.
    virtual Image render() const = 0;

protected:
    Machine* machine_ = nullptr;
};

// Factories, one per model file.  `start_mode` is the BIOS mode the
// machine is in when the program starts.
std::unique_ptr<Adapter> make_cga();
std::unique_ptr<Adapter> make_ega(uint8_t start_mode = 0x03);
std::unique_ptr<Adapter> make_vga(uint8_t start_mode = 0x03);
std::unique_ptr<Adapter> make_hercules();
// A monochrome text-only adapter: mode 07h, no graphics, status bit 7
// never set.  Detection finds no graphics card on it.
std::unique_ptr<Adapter> make_no_graphics();

// Super-VGA chipsets: a VGA with 1 MB and the chip's 640x480x256 mode
// (Paradise 5Fh, ATI 62h, Trident 5Dh, Tseng 2Eh, Oak 53h), banked through
// the chip's own registers.
std::unique_ptr<Adapter> make_paradise();
std::unique_ptr<Adapter> make_ati();
// `chip_id`: what sequencer register 0Bh reads (02h for the old 8800;
// 03h, 04h, 13h, 23h, 83h, 93h for the newer chips).
std::unique_ptr<Adapter> make_trident(uint8_t chip_id = 0x04);
std::unique_ptr<Adapter> make_tseng();
// `chip`: 0x067 (index port reads back 5Ah after 1Ah) or 0x077 (7Ah).
std::unique_ptr<Adapter> make_oak(uint16_t chip = 0x067);

// What the VESA BIOS model answers.
struct VesaConfig {
    // The mode list in ROM that VideoModePtr points at; FFFFh is
    // appended when `list_terminated`.
    std::vector<uint16_t> modes = {0x100, 0x101, 0x103};
    bool list_terminated = true;
    uint16_t status = 0x004F;       // what 4F00h returns (014Fh: failed)
    uint16_t win_granularity = 64;  // KB
    uint16_t win_size = 64;         // KB
    bool window_function = true;    // WinFuncPtr in ROM, else 0:0
    uint16_t bytes_per_scan_line = 640;
    uint16_t y_resolution = 480;
    uint8_t version_major = 2;
    uint8_t version_minor = 0;
    // 4F00h writes the 512-byte block of a VBE 2.0 BIOS, with the mode
    // list (not the ROM's) in its reserved area at 22h and the OEM string
    // in its OEM data at 100h, both addressed through ES:DI; otherwise
    // 256 bytes, with both in ROM.
    bool vbe2_block = false;
};
std::unique_ptr<Adapter> make_vesa(const VesaConfig& config = VesaConfig());

}  // namespace pcsim
