// The ATI VGA Wonder model.
#include <cstring>

#include "pcsim/adapters/svga.h"

namespace pcsim {

namespace {
constexpr uint16_t EXT_PORT = 0x01CE;
}

Ati::Ati() : Svga(0x62) {}

std::vector<uint8_t> Ati::rom_image() const {
    std::vector<uint8_t> rom = Vga::rom_image();
    rom[0x10] = EXT_PORT & 0xFF, rom[0x11] = EXT_PORT >> 8;
    std::memcpy(&rom[0x31], "761295520", 9);
    return rom;
}

uint8_t Ati::port_in(uint16_t port, bool& handled) {
    if (port == EXT_PORT) return handled = true, index_;
    if (port == EXT_PORT + 1) return handled = true, ext_[index_];
    return Svga::port_in(port, handled);
}

void Ati::port_out(uint16_t port, uint8_t value, bool& handled) {
    handled = true;
    if (port == EXT_PORT)
        index_ = value;
    else if (port == EXT_PORT + 1)
        ext_[index_] = value;
    else
        Svga::port_out(port, value, handled);
}

std::unique_ptr<Adapter> make_ati() {
    return std::make_unique<Ati>();
}

}  // namespace pcsim
