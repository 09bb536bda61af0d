// The Trident 8900 model.
#include "pcsim/adapters/svga.h"

namespace pcsim {

// The BIOS leaves its 256-colour mode with the 128 KB map at A0000h; the
// program selects the 64 KB window through graphics controller 06h bit 2.
Trident::Trident(uint8_t chip_id) : Svga(0x5D), chip_id_(chip_id) {
    window_map_ = 0x01;
}

uint32_t Trident::read_base() const {
    uint32_t bank = (new_[1] ^ 0x02) & 0x0F;
    const bool map_128k = ((gc_[6] >> 2) & 3) == 0;
    if (map_128k) bank &= ~1u;
    return bank << 16;
}

// The mode set leaves the old-mode register set selected, whatever the
// program selected before.
bool Trident::set_mode(uint8_t mode, bool clear) {
    if (!Svga::set_mode(mode, clear)) return false;
    new_mode_ = false;
    return true;
}

bool Trident::ext_read(Unit unit, uint8_t index, uint8_t& value) {
    if (unit != SEQ) return false;
    if (index == 0x0B) {
        new_mode_ = true;
        value = chip_id_;
        return true;
    }
    if (index == 0x0D || index == 0x0E) {
        value = (new_mode_ ? new_ : old_)[index - 0x0D];
        return true;
    }
    return false;
}

bool Trident::ext_write(Unit unit, uint8_t index, uint8_t value) {
    if (unit != SEQ) return false;
    if (index == 0x0B) {
        new_mode_ = false;
        return true;
    }
    if (index == 0x0D || index == 0x0E) {
        (new_mode_ ? new_ : old_)[index - 0x0D] = value;
        return true;
    }
    return false;
}

std::unique_ptr<Adapter> make_trident(uint8_t chip_id) {
    return std::make_unique<Trident>(chip_id);
}

}  // namespace pcsim
