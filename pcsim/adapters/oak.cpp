// The Oak Technologies OTI-067/077 model.
#include "pcsim/adapters/svga.h"

namespace pcsim {

Oak::Oak(uint16_t chip) : Svga(0x53), top_bits_(chip == 0x077 ? 0x60 : 0x40) {}

uint8_t Oak::port_in(uint16_t port, bool& handled) {
    if (port == 0x3DE) return handled = true, uint8_t((index_ & 0x1F) | top_bits_);
    if (port == 0x3DF) return handled = true, ext_[index_ & 0x1F];
    return Svga::port_in(port, handled);
}

void Oak::port_out(uint16_t port, uint8_t value, bool& handled) {
    handled = true;
    if (port == 0x3DE)
        index_ = value;
    else if (port == 0x3DF)
        ext_[index_ & 0x1F] = value;
    else
        Svga::port_out(port, value, handled);
}

std::unique_ptr<Adapter> make_oak(uint16_t chip) {
    return std::make_unique<Oak>(chip);
}

}  // namespace pcsim
