// The VGA model: the DAC, the readable registers and the VGA BIOS.
#include "pcsim/adapters/vga.h"

#include <algorithm>
#include <cstring>

namespace pcsim {

namespace {

std::array<uint8_t, 768> make_default_256() {
    std::array<uint8_t, 768> d{};
    // 0-15: the sixteen CGA/EGA colours.
    for (int i = 0; i < 16; ++i) {
        const uint8_t bright = (i & 8) ? 21 : 0;
        d[i * 3 + 0] = uint8_t(((i & 4) ? 42 : 0) + bright);
        d[i * 3 + 1] = uint8_t(((i & 2) ? 42 : 0) + bright);
        d[i * 3 + 2] = uint8_t(((i & 1) ? 42 : 0) + bright);
    }
    d[6 * 3 + 1] = 21;  // brown
    // 16-31: greys.
    constexpr uint8_t GREYS[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) std::fill_n(&d[(16 + i) * 3], 3, GREYS[i]);
    // 32-247: the colour wheel, 24 hues at three values and three
    // saturations each.
    constexpr uint8_t HIGH[3] = {63, 28, 16};
    constexpr uint8_t LOW[3][3] = {{0, 31, 45}, {0, 14, 20}, {0, 8, 11}};
    int entry = 32;
    for (int v = 0; v < 3; ++v)
        for (int s = 0; s < 3; ++s) {
            const int hi = HIGH[v], lo = LOW[v][s];
            for (int h = 0; h < 24; ++h) {
                const int step = h % 4, segment = h / 4;
                const int up = lo + (hi - lo) * step / 4, down = hi - (hi - lo) * step / 4;
                int r, g, b;
                switch (segment) {
                case 0: r = up, g = lo, b = hi; break;    // blue to magenta
                case 1: r = hi, g = lo, b = down; break;  // magenta to red
                case 2: r = hi, g = up, b = lo; break;    // red to yellow
                case 3: r = down, g = hi, b = lo; break;  // yellow to green
                case 4: r = lo, g = hi, b = up; break;    // green to cyan
                default: r = lo, g = down, b = hi; break; // cyan to blue
                }
                d[entry * 3 + 0] = uint8_t(r), d[entry * 3 + 1] = uint8_t(g),
                d[entry * 3 + 2] = uint8_t(b);
                ++entry;
            }
        }
    return d;  // 248-255 black
}

}  // namespace

const std::array<uint8_t, 768>& Vga::default_256_colours() {
    static const std::array<uint8_t, 768> table = make_default_256();
    return table;
}

Vga::Vga(uint8_t start_mode) : Ega(true, start_mode) {
    set_mode(start_mode, true);
}

std::vector<uint8_t> Vga::rom_image() const {
    std::vector<uint8_t> rom(0x8000, 0);
    rom[0] = 0x55, rom[1] = 0xAA, rom[2] = 0x40;
    rom[3] = 0xCB;
    const char* text = "pcsim VGA BIOS";
    std::memcpy(&rom[0x1E], text, std::strlen(text));
    // Static functionality table for function 1B00h at C000:0100h: video
    // modes 00h-13h supported.
    rom[0x100] = 0xFF, rom[0x101] = 0xE0, rom[0x102] = 0x0F;
    return rom;
}

void Vga::load_default_dac(bool colours_256) {
    if (colours_256) {
        dac_ = default_256_colours();
        return;
    }
    dac_.fill(0);
    for (int v = 0; v < 64; ++v) {
        dac_[v * 3 + 0] = uint8_t(((v & 0x04) ? 42 : 0) + ((v & 0x20) ? 21 : 0));
        dac_[v * 3 + 1] = uint8_t(((v & 0x02) ? 42 : 0) + ((v & 0x10) ? 21 : 0));
        dac_[v * 3 + 2] = uint8_t(((v & 0x01) ? 42 : 0) + ((v & 0x08) ? 21 : 0));
    }
}

bool Vga::set_mode(uint8_t mode, bool clear) {
    if (!Ega::set_mode(mode, clear)) return false;
    load_default_dac(mode == 0x13);
    pel_mask_ = 0xFF;
    return true;
}

uint8_t Vga::port_in(uint16_t port, bool& handled) {
    handled = true;
    switch (port) {
    case 0x3C6: return pel_mask_;
    case 0x3C7: return dac_state_;
    case 0x3C8: return write_index_;
    case 0x3C9: {
        const uint8_t v = dac_[read_index_ * 3 + read_component_];
        if (++read_component_ == 3) read_component_ = 0, ++read_index_;
        return v;
    }
    }
    return Ega::port_in(port, handled);
}

void Vga::port_out(uint16_t port, uint8_t value, bool& handled) {
    handled = true;
    switch (port) {
    case 0x3C6: pel_mask_ = value; return;
    case 0x3C7:
        read_index_ = value, read_component_ = 0, dac_state_ = 0x03;
        return;
    case 0x3C8:
        write_index_ = value, write_component_ = 0, dac_state_ = 0x00;
        return;
    case 0x3C9:
        // The three components are latched and stored together after blue.
        pending_[write_component_] = value & 0x3F;
        if (++write_component_ == 3) {
            std::copy(pending_, pending_ + 3, &dac_[write_index_ * 3]);
            write_component_ = 0;
            ++write_index_;
        }
        return;
    }
    Ega::port_out(port, value, handled);
}

bool Vga::video_bios(BiosRegs& regs) {
    const uint8_t ah = regs.ax >> 8, al = regs.ax & 0xFF;
    if (ah == 0x10 && al == 0x10) {
        uint8_t* e = &dac_[(regs.bx & 0xFF) * 3];
        e[0] = (regs.dx >> 8) & 0x3F, e[1] = (regs.cx >> 8) & 0x3F, e[2] = regs.cx & 0x3F;
        return true;
    }
    if (ah == 0x1B) {
        if (regs.bx != 0) return false;
        if (regs.buffer) {
            std::fill_n(regs.buffer, 64, uint8_t(0));
            regs.buffer[0] = 0x00, regs.buffer[1] = 0x01;  // C000:0100h
            regs.buffer[2] = 0x00, regs.buffer[3] = 0xC0;
            regs.buffer[4] = mode_;
            regs.buffer[5] = mode_ == 0x0D || mode_ == 0x13 ? 40 : 80;
            regs.buffer[0x22] = 25;
            regs.buffer[0x25] = 0x08;  // colour VGA display
        }
        regs.ax = (regs.ax & 0xFF00) | 0x1B;
        return true;
    }
    return Ega::video_bios(regs);
}

uint32_t Vga::dac_rgb(uint8_t index) const {
    const uint8_t* e = &dac_[(index & pel_mask_) * 3];
    auto c = [](uint8_t v) { return uint32_t(((v << 2) | (v >> 4)) & 0xFF); };
    return (c(e[0]) << 16) | (c(e[1]) << 8) | c(e[2]);
}

uint32_t Vga::colour(uint8_t value) const {
    // Attribute output bits 5-4 come from the colour select register when
    // the mode control asks for it, bits 7-6 always.
    uint8_t index = value & 0x3F;
    if (attr_[0x10] & 0x80) index = (index & 0x0F) | ((attr_[0x14] & 0x03) << 4);
    return dac_rgb(uint8_t(index | ((attr_[0x14] & 0x0C) << 4)));
}

Image Vga::render() const {
    if (mode_ != 0x13) return Ega::render();
    Image image;
    image.width = 320;
    image.height = 200;
    image.rgb.assign(320 * 200 * 3, 0);
    if (!screen_on()) return image;
    for (uint32_t o = 0; o < 64000; ++o) {
        const uint32_t c = dac_rgb(chained_byte(o));
        image.rgb[o * 3] = c >> 16, image.rgb[o * 3 + 1] = c >> 8, image.rgb[o * 3 + 2] = uint8_t(c);
    }
    return image;
}

std::unique_ptr<Adapter> make_vga(uint8_t start_mode) {
    return std::make_unique<Vga>(start_mode);
}

}  // namespace pcsim
