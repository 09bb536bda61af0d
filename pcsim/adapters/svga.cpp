// The banked 640x480x256 mode that every super-VGA model shares: 1 MB of
// video memory reached through a 64 KB window at A0000h, the window's base
// given by each chipset's own bank registers.
#include <algorithm>

#include "pcsim/adapters/svga.h"

namespace pcsim {

Svga::Svga(uint8_t chip_mode) : Vga(0x03), chip_mode_(chip_mode), vram_(VRAM_SIZE, 0) {}

bool Svga::set_mode(uint8_t mode, bool clear) {
    if (mode == chip_mode_) {
        enter_extended(mode, clear);
        return true;
    }
    if (!Vga::set_mode(mode, clear)) return false;
    extended_ = false;
    return true;
}

void Svga::enter_extended(uint8_t mode, bool clear) {
    Vga::set_mode(0x13, clear);  // the 256-colour register set and colours
    mode_ = mode;
    misc_ = 0xE3;
    gc_[6] = window_map_;
    extended_ = true;
    reset_banks();
    if (clear) std::fill(vram_.begin(), vram_.end(), 0);
}

uint8_t Svga::memory_read(uint32_t linear, bool& mapped) {
    if (!extended_) return Vga::memory_read(linear, mapped);
    uint32_t offset;
    mapped = in_window(linear, offset);
    return mapped ? vram_[(read_base() + offset) % VRAM_SIZE] : 0xFF;
}

void Svga::memory_write(uint32_t linear, uint8_t value, bool& mapped) {
    if (!extended_) return Vga::memory_write(linear, value, mapped);
    uint32_t offset;
    mapped = in_window(linear, offset);
    if (mapped) vram_[(write_base() + offset) % VRAM_SIZE] = value;
}

Image Svga::render() const {
    if (!extended_) return Vga::render();
    Image image;
    image.width = 640;
    image.height = 480;
    image.rgb.assign(640 * 480 * 3, 0);
    if (!screen_on()) return image;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t c = dac_rgb(vram_[(uint32_t(y) * scan_line_ + x) % VRAM_SIZE]);
            uint8_t* out = &image.rgb[(size_t(y) * 640 + x) * 3];
            out[0] = c >> 16, out[1] = c >> 8, out[2] = uint8_t(c);
        }
    return image;
}

}  // namespace pcsim
