// The Tseng Labs ET4000 model.
#include "pcsim/adapters/svga.h"

namespace pcsim {

Tseng::Tseng() : Svga(0x2E) {}

uint8_t Tseng::port_in(uint16_t port, bool& handled) {
    if (port == 0x3CD) return handled = true, segment_;
    return Svga::port_in(port, handled);
}

void Tseng::port_out(uint16_t port, uint8_t value, bool& handled) {
    handled = true;
    const uint16_t mode_control = (misc_ & 1) ? 0x3D8 : 0x3B8;
    if (port == 0x3BF) {
        hercules_compat_ = value;  // the key's first half; opens nothing alone
    } else if (port == mode_control) {
        // The key opens with A0h here only while 3BFh already holds 03h.
        mode_control_ = value;
        key_ = hercules_compat_ == 0x03 && value == 0xA0;
    } else if (port == 0x3CD) {
        segment_ = value;  // not behind the key
    } else {
        Svga::port_out(port, value, handled);
    }
}

bool Tseng::ext_read(Unit unit, uint8_t index, uint8_t& value) {
    if (unit == ATTR && index == 0x16) return value = attr16_, true;
    if (unit == CRTC && index == 0x33) return value = crtc33_, true;
    return false;
}

bool Tseng::ext_write(Unit unit, uint8_t index, uint8_t value) {
    if (unit == ATTR && index == 0x16) {
        if (key_) attr16_ = value;
        return true;
    }
    if (unit == CRTC && index == 0x33) {
        if (key_) crtc33_ = value & 0x0F;
        return true;
    }
    return false;
}

std::unique_ptr<Adapter> make_tseng() {
    return std::make_unique<Tseng>();
}

}  // namespace pcsim
