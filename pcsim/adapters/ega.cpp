// The EGA model: register files, planar memory, the mode-setting BIOS and
// a rendering of the 16-colour graphics modes.
#include "pcsim/adapters/ega.h"

#include <algorithm>
#include <cstring>

#include "pcsim/machine.h"

namespace pcsim {

namespace {

// Attribute palette registers 0-15 that the BIOS loads.
constexpr uint8_t PALETTE_350[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr uint8_t PALETTE_200[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                     0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
constexpr uint8_t PALETTE_MONO[16] = {0x00, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17,
                                      0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17};
constexpr uint8_t PALETTE_IDENTITY[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The register values of each BIOS mode.
struct ModeTable {
    uint8_t mode;
    bool vga_only;
    uint8_t misc;
    uint8_t seq[5];
    uint8_t gc[9];
    const uint8_t* palette;
    uint8_t attr_mode;  // attribute register 10h
    uint8_t crtc_offset;
};

constexpr ModeTable MODES[] = {
    {0x03, false, 0x67, {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF}, PALETTE_350, 0x0C, 0x28},
    {0x06, false, 0x63, {0x03, 0x01, 0x01, 0x00, 0x06},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x00, 0xFF}, PALETTE_MONO, 0x01, 0x28},
    {0x0D, false, 0x63, {0x03, 0x09, 0x0F, 0x00, 0x06},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF}, PALETTE_200, 0x01, 0x14},
    {0x0E, false, 0x63, {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF}, PALETTE_200, 0x01, 0x28},
    {0x10, false, 0xA3, {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF}, PALETTE_350, 0x01, 0x28},
    {0x12, true, 0xE3, {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF}, PALETTE_350, 0x01, 0x28},
    {0x13, true, 0x63, {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF}, PALETTE_IDENTITY, 0x41, 0x28},
};

uint8_t level(uint8_t primary, uint8_t secondary) {
    return uint8_t((primary ? 170 : 0) + (secondary ? 85 : 0));
}

}  // namespace

Ega::Ega(uint8_t start_mode) : Ega(false, start_mode) {
    set_mode(start_mode, true);
}

Ega::Ega(bool vga, uint8_t start_mode) : vga_(vga), mode_(start_mode) {
    for (auto& p : planes_) p.assign(PLANE_SIZE, 0);
}

void Ega::attach(Machine& machine) {
    Adapter::attach(machine);
    machine.map_rom(0xC0000, rom_image());
}

std::vector<uint8_t> Ega::rom_image() const {
    // A 16 KB option ROM: signature, size in 512-byte blocks, a far jump
    // to the initialisation entry, and the maker's text.
    std::vector<uint8_t> rom(0x4000, 0);
    rom[0] = 0x55, rom[1] = 0xAA, rom[2] = 0x20;
    rom[3] = 0xCB;  // initialisation: RETF
    const char* text = "pcsim EGA BIOS";
    std::memcpy(&rom[0x1E], text, std::strlen(text));
    return rom;
}

bool Ega::set_mode(uint8_t mode, bool clear) {
    const ModeTable* t = nullptr;
    for (const auto& m : MODES)
        if (m.mode == mode && (vga_ || !m.vga_only)) t = &m;
    if (!t) return false;
    mode_ = mode;
    misc_ = t->misc;
    std::copy(t->seq, t->seq + 5, seq_.begin());
    std::copy(t->gc, t->gc + 9, gc_.begin());
    std::copy(t->palette, t->palette + 16, attr_.begin());
    attr_[0x10] = t->attr_mode;
    attr_[0x11] = 0x00;
    attr_[0x12] = 0x0F;
    attr_[0x13] = 0x00;
    attr_[0x14] = 0x00;
    crtc_.fill(0);
    crtc_[0x13] = t->crtc_offset;
    attr_index_ = 0x20;
    attr_data_next_ = false;
    if (clear)
        for (auto& p : planes_) std::fill(p.begin(), p.end(), 0);
    return true;
}

// ------------------------------------------------------------------ ports

uint8_t Ega::port_in(uint16_t port, bool& handled) {
    handled = true;
    const uint16_t crtc = crtc_base();
    uint8_t value = 0;
    if (port == crtc + 0x0A) {
        // Input status 1: vertical retrace for 4 reads of every 32.
        attr_data_next_ = false;
        return (status_reads_++ % 32) >= 28 ? 0x08 : 0x00;
    }
    if (port == 0x3C2) return 0x00;  // input status 0
    if (vga_) {
        switch (port) {
        case 0x3C0: return attr_index_;
        case 0x3C1: {
            uint8_t i = attr_index_ & 0x1F;
            if (ext_read(ATTR, i, value)) return value;
            return i < attr_.size() ? attr_[i] : 0x00;
        }
        case 0x3C4: return seq_index_;
        case 0x3C5:
            if (ext_read(SEQ, seq_index_, value)) return value;
            return seq_index_ < seq_.size() ? seq_[seq_index_] : 0x00;
        case 0x3CC: return misc_;
        case 0x3CE: return gc_index_;
        case 0x3CF:
            if (ext_read(GC, gc_index_, value)) return value;
            return gc_index_ < gc_.size() ? gc_[gc_index_] : 0x00;
        }
        if (port == crtc + 4) return crtc_index_;
        if (port == crtc + 5) {
            if (ext_read(CRTC, crtc_index_, value)) return value;
            return crtc_index_ < crtc_.size() ? crtc_[crtc_index_] : 0x00;
        }
    }
    // The EGA's registers are write-only.
    handled = false;
    return 0xFF;
}

void Ega::port_out(uint16_t port, uint8_t value, bool& handled) {
    handled = true;
    const uint16_t crtc = crtc_base();
    switch (port) {
    case 0x3C0:
        if (!attr_data_next_) {
            attr_index_ = value & 0x3F;
        } else {
            uint8_t i = attr_index_ & 0x1F;
            // The palette registers take writes only while the palette
            // address source bit is clear (the screen blanked).
            if (!ext_write(ATTR, i, value) && i < attr_.size() &&
                (i >= 0x10 || !(attr_index_ & 0x20)))
                attr_[i] = value;
        }
        attr_data_next_ = !attr_data_next_;
        return;
    case 0x3C2: misc_ = value; return;
    case 0x3C4: seq_index_ = value; return;
    case 0x3C5:
        if (!ext_write(SEQ, seq_index_, value) && seq_index_ < seq_.size())
            seq_[seq_index_] = value;
        return;
    case 0x3CE: gc_index_ = value; return;
    case 0x3CF:
        if (!ext_write(GC, gc_index_, value) && gc_index_ < gc_.size())
            gc_[gc_index_] = value;
        return;
    }
    if (port == crtc + 4) {
        crtc_index_ = value;
    } else if (port == crtc + 5) {
        if (!ext_write(CRTC, crtc_index_, value) && crtc_index_ < crtc_.size())
            crtc_[crtc_index_] = value;
    } else if (port == crtc + 0x0A) {
        // feature control: nothing to model
    } else {
        handled = false;
    }
}

// ------------------------------------------------------------------ memory

bool Ega::in_window(uint32_t linear, uint32_t& offset) const {
    static constexpr uint32_t BASE[4] = {0xA0000, 0xA0000, 0xB0000, 0xB8000};
    static constexpr uint32_t SIZE[4] = {0x20000, 0x10000, 0x8000, 0x8000};
    const unsigned map = (gc_[6] >> 2) & 3;
    if (linear < BASE[map] || linear >= BASE[map] + SIZE[map]) return false;
    offset = linear - BASE[map];
    return true;
}

uint8_t Ega::planar_read(uint32_t offset) {
    if (vga_ && (seq_[4] & 0x08)) {  // chain 4: the low two bits pick the plane
        return planes_[offset & 3][offset & 0xFFFC];
    }
    offset &= 0xFFFF;
    for (int p = 0; p < 4; ++p) latch_[p] = planes_[p][offset];
    if (gc_[5] & 0x08) {  // read mode 1: colour compare
        uint8_t result = 0xFF;
        for (int p = 0; p < 4; ++p) {
            if (!(gc_[7] & (1 << p))) continue;
            uint8_t want = (gc_[2] >> p) & 1 ? 0xFF : 0x00;
            result &= ~(latch_[p] ^ want);
        }
        return result;
    }
    return latch_[gc_[4] & 3];
}

void Ega::planar_write(uint32_t offset, uint8_t value) {
    if (vga_ && (seq_[4] & 0x08)) {
        if (seq_[2] & (1 << (offset & 3))) planes_[offset & 3][offset & 0xFFFC] = value;
        return;
    }
    offset &= 0xFFFF;
    const uint8_t write_mode = gc_[5] & 3;
    const unsigned rotate = gc_[3] & 7;
    const uint8_t function = (gc_[3] >> 3) & 3;
    const uint8_t rotated = uint8_t((value >> rotate) | (value << ((8 - rotate) & 7)));
    uint8_t bit_mask = gc_[8];
    if (write_mode == 3) bit_mask &= rotated;
    for (int p = 0; p < 4; ++p) {
        if (!(seq_[2] & (1 << p))) continue;
        const uint8_t set_reset = (gc_[0] >> p) & 1 ? 0xFF : 0x00;
        uint8_t data;
        switch (write_mode) {
        case 0: data = (gc_[1] >> p) & 1 ? set_reset : rotated; break;
        case 1: planes_[p][offset] = latch_[p]; continue;
        case 2: data = (value >> p) & 1 ? 0xFF : 0x00; break;
        default: data = set_reset; break;
        }
        switch (function) {
        case 1: data &= latch_[p]; break;
        case 2: data |= latch_[p]; break;
        case 3: data ^= latch_[p]; break;
        }
        planes_[p][offset] = uint8_t((data & bit_mask) | (latch_[p] & ~bit_mask));
    }
}

uint8_t Ega::memory_read(uint32_t linear, bool& mapped) {
    uint32_t offset;
    mapped = in_window(linear, offset);
    return mapped ? planar_read(offset) : 0xFF;
}

void Ega::memory_write(uint32_t linear, uint8_t value, bool& mapped) {
    uint32_t offset;
    mapped = in_window(linear, offset);
    if (mapped) planar_write(offset, value);
}

// ------------------------------------------------------------------ BIOS

bool Ega::video_bios(BiosRegs& regs) {
    const uint8_t ah = regs.ax >> 8, al = regs.ax & 0xFF;
    switch (ah) {
    case 0x00:
        set_mode(al & 0x7F, !(al & 0x80));
        return true;
    case 0x0F:
        regs.ax = uint16_t(((mode_ == 0x0D ? 40 : 80) << 8) | mode_);
        regs.bx &= 0x00FF;
        return true;
    case 0x12:  // alternate select; only BL=10h, the EGA information
        if ((regs.bx & 0xFF) != 0x10) return false;
        regs.bx = crtc_base() == 0x3B0 ? 0x0103 : 0x0003;  // mono/colour; 256 KB
        regs.cx = 0x0009;                                   // no features; switches 1001b
        return true;
    case 0x10:
        if (al != 0x00) return false;
        if ((regs.bx & 0xFF) < attr_.size()) attr_[regs.bx & 0xFF] = regs.bx >> 8;
        attr_index_ = 0x20;
        attr_data_next_ = false;
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ render

uint32_t Ega::colour(uint8_t v) const {
    return (uint32_t(level(v & 0x04, v & 0x20)) << 16) |
           (uint32_t(level(v & 0x02, v & 0x10)) << 8) | level(v & 0x01, v & 0x08);
}

Image Ega::render_planar(int width, int height, int bytes_per_row) const {
    Image image;
    image.width = width;
    image.height = height;
    image.rgb.assign(size_t(width) * height * 3, 0);
    if (!screen_on()) return image;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t at = uint32_t(y * bytes_per_row + x / 8) & 0xFFFF;
            const int bit = 7 - (x & 7);
            uint8_t pixel = 0;
            for (int p = 0; p < 4; ++p) pixel |= ((planes_[p][at] >> bit) & 1) << p;
            const uint32_t c = colour(attr_[pixel & attr_[0x12] & 0x0F]);
            uint8_t* out = &image.rgb[(size_t(y) * width + x) * 3];
            out[0] = c >> 16, out[1] = c >> 8, out[2] = uint8_t(c);
        }
    return image;
}

Image Ega::render() const {
    switch (mode_) {
    case 0x0D: return render_planar(320, 200, 40);
    case 0x0E: return render_planar(640, 200, 80);
    case 0x10: return render_planar(640, 350, 80);
    case 0x12: return render_planar(640, 480, 80);
    case 0x06: {
        // CGA layout: even rows from 0000h, odd rows from 2000h.
        Image image;
        image.width = 640;
        image.height = 200;
        image.rgb.assign(640 * 200 * 3, 0);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 640; ++x)
                if ((planes_[0][(y >> 1) * 80 + (y & 1) * 0x2000 + x / 8] >> (7 - (x & 7))) & 1)
                    std::fill_n(&image.rgb[(size_t(y) * 640 + x) * 3], 3, uint8_t(0xFF));
        return image;
    }
    }
    Image image;  // text: blank
    image.width = 640;
    image.height = vga_ ? 400 : 350;
    image.rgb.assign(size_t(image.width) * image.height * 3, 0);
    return image;
}

std::unique_ptr<Adapter> make_ega(uint8_t start_mode) {
    return std::make_unique<Ega>(start_mode);
}

}  // namespace pcsim
