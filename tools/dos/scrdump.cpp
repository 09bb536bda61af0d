// SCRDUMP KIND FILE: writes the display memory and the palette state of
// the current screen to FILE, for the host to compare with what it
// expects.
//
// File format (all lengths in bytes, every DAC value 6 bits, 0-63):
//
//   offset 0   1 byte   the current BIOS video mode (INT 10h AH=0Fh, AL)
//   then, by KIND:
//   cga        16384    B800:0000-3FFF
//   herc       32768    B000:0000-7FFF
//   planar     4 x 65536  A000:0000-FFFF of plane 0, 1, 2, 3 in turn (read
//                       through graphics controller register 04h, read map
//                       select; the screen is the first 38400 bytes of each
//                       plane at 640x480, 28000 at 640x350)
//              768      the DAC: 256 entries of red, green, blue (3C7h/3C9h)
//              1        1 when the adapter is a VGA (INT 10h AX=1A00h gives
//                       AL=1Ah), else 0
//              16       attribute controller palette registers 00h-0Fh
//                       (3C0h/3C1h), read only on a VGA, zero otherwise
//   m13        64000    A000:0000-F9FF (mode 13h, 320x200)
//              768      the DAC
//   vesa       307200   the 640x480x256 screen, bank by bank (VBE 4F01h for
//                       mode 101h gives the granularity and the window
//                       segment; 4F05h window A moves the window 64 KB on)
//              768      the DAC
//   tseng      307200   the same through Tseng Labs segment select 3CDh =
//                       bank x 11h
//              768      the DAC
//   paradise   307200   the same through Paradise GC 0Fh = 05h (unlock) and
//                       GC 09h = bank x 16
//              768      the DAC
//
// Exit code: 0 written; 1 bad arguments; 2 the file could not be created;
// 3 a write failed.
#include "tools/dos/dos_tool.h"

namespace {

enum Kind : uint8_t { CGA, HERC, PLANAR, M13, VESA, TSENG, PARADISE, KINDS };
const char* const KIND_NAMES[KINDS] = {"cga", "herc", "planar", "m13", "vesa", "tseng", "paradise"};

constexpr uint32_t BANKED_SCREEN = 640UL * 480;

int handle;
bool failed;
uint8_t buffer[768];
uint8_t vbe_mode_info[256];

void put(uint16_t segment, uint16_t offset, uint16_t count) {
    if (!failed && !tool::write_file(handle, segment, offset, count)) failed = true;
}

// `count` bytes of segment from offset 0, in chunks of at most 32 KB.
void dump(uint16_t segment, uint32_t count) {
    for (uint32_t at = 0; at < count; at += 0x8000) {
        uint32_t chunk = count - at < 0x8000 ? count - at : 0x8000;
        put(segment, uint16_t(at), uint16_t(chunk));
    }
}

void dump_dac() {
    port_out_byte(0x3C7, 0);
    for (uint16_t i = 0; i < 768; ++i) buffer[i] = port_in_byte(0x3C9);
    put(own_segment(), uint16_t(offset_of(buffer)), 768);
}

bool is_vga() {
    BiosRegs r;
    r.eax = 0x1A00;
    bios_call(0x10, r);
    return uint8_t(r.eax) == 0x1A;
}

void dump_attributes() {
    bool vga = is_vga();
    buffer[0] = vga;
    for (uint8_t i = 0; i < 16; ++i) {
        buffer[1 + i] = 0;
        if (!vga) continue;
        port_in_byte(0x3DA);        // the attribute flip-flop to "index"
        port_out_byte(0x3C0, i);
        buffer[1 + i] = port_in_byte(0x3C1);
    }
    if (vga) {
        port_in_byte(0x3DA);
        port_out_byte(0x3C0, 0x20);  // palette address source: the screen shows again
    }
    put(own_segment(), uint16_t(offset_of(buffer)), 17);
}

// Maps 64 KB bank `bank` of the banked screen into its window; gives the
// window's segment.
uint16_t map_bank(Kind kind, uint8_t bank) {
    if (kind == TSENG) {
        port_out_byte(0x3CD, uint8_t((bank & 0x0F) * 0x11));
    } else if (kind == PARADISE) {
        port_out_word(0x3CE, 0x050F);
        port_out_word(0x3CE, uint16_t((bank * 16) << 8 | 0x09));
    } else {
        uint16_t granularity = *reinterpret_cast<uint16_t*>(vbe_mode_info + 4);
        BiosRegs r;
        r.eax = 0x4F05;
        r.ebx = 0;
        r.edx = granularity ? uint16_t(bank * 64 / granularity) : bank;
        bios_call(0x10, r);
        uint16_t segment = *reinterpret_cast<uint16_t*>(vbe_mode_info + 8);
        return segment ? segment : 0xA000;
    }
    return 0xA000;
}

void dump_banked(Kind kind) {
    if (kind == VESA) {
        BiosRegs r;
        r.eax = 0x4F01;
        r.ecx = 0x101;
        r.edi = offset_of(vbe_mode_info);
        r.es = own_segment();
        bios_call(0x10, r);
    }
    for (uint8_t bank = 0; uint32_t(bank) * 0x10000 < BANKED_SCREEN; ++bank) {
        uint32_t left = BANKED_SCREEN - uint32_t(bank) * 0x10000;
        dump(map_bank(kind, bank), left < 0x10000 ? left : 0x10000);
    }
}

}  // namespace

uint8_t tool_main() {
    char* words[3];
    if (tool::split_tail(words, 3) != 2) return 1;
    uint8_t kind = 0;
    while (kind < KINDS && !tool::same_word(words[0], KIND_NAMES[kind])) ++kind;
    if (kind == KINDS) return 1;
    handle = tool::create_file(words[1]);
    if (handle < 0) return 2;

    BiosRegs r;
    r.eax = 0x0F00;
    bios_call(0x10, r);
    buffer[0] = uint8_t(r.eax);
    put(own_segment(), uint16_t(offset_of(buffer)), 1);

    switch (kind) {
    case CGA: dump(0xB800, 0x4000); break;
    case HERC: dump(0xB000, 0x8000); break;
    case PLANAR:
        for (uint8_t plane = 0; plane < 4; ++plane) {
            port_out_word(0x3CE, uint16_t(plane << 8 | 0x04));  // read map select
            dump(0xA000, 0x10000);
        }
        port_out_word(0x3CE, 0x0004);
        dump_dac();
        dump_attributes();
        break;
    case M13: dump(0xA000, 64000); dump_dac(); break;
    default: dump_banked(Kind(kind)); dump_dac(); break;
    }
    tool::close_file(handle);
    return failed ? 3 : 0;
}
