// The Paradise PVGA1A / WD90C model.
#include <cstring>

#include "pcsim/adapters/svga.h"

namespace pcsim {

Paradise::Paradise() : Svga(0x5F) {}

std::vector<uint8_t> Paradise::rom_image() const {
    std::vector<uint8_t> rom = Vga::rom_image();
    std::memcpy(&rom[0x7D], "VGA=", 4);
    return rom;
}

void Paradise::reset_banks() {
    pr_.fill(0);  // bank 0, registers locked
}

bool Paradise::ext_read(Unit unit, uint8_t index, uint8_t& value) {
    if (unit != GC || index < 0x09 || index > 0x0F) return false;
    value = pr_[index - 0x09];
    return true;
}

bool Paradise::ext_write(Unit unit, uint8_t index, uint8_t value) {
    if (unit != GC || index < 0x09 || index > 0x0F) return false;
    if (index == 0x0F || unlocked()) pr_[index - 0x09] = value;
    return true;
}

std::unique_ptr<Adapter> make_paradise() {
    return std::make_unique<Paradise>();
}

}  // namespace pcsim
