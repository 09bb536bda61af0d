// The IBM VGA: everything of the EGA (ega.h) with readable registers, the
// DAC with its PEL mask, the miscellaneous output read port, modes 12h and
// 13h, and the VGA BIOS's palette and state functions.  The super-VGA
// chipset models extend it (svga.h).
#pragma once
#include <stdint.h>

#include <array>

#include "pcsim/adapters/ega.h"

namespace pcsim {

class Vga : public Ega {
public:
    explicit Vga(uint8_t start_mode = 0x03);

    std::string name() const override { return "vga"; }
    uint8_t port_in(uint16_t port, bool& handled) override;
    void port_out(uint16_t port, uint8_t value, bool& handled) override;
    bool video_bios(BiosRegs& regs) override;
    Image render() const override;

    // ------------------------------------------------------------ inspection
    // 256 entries of red, green, blue, 6 bits each.
    const uint8_t* dac() const { return dac_.data(); }
    uint8_t dac(int entry, int component) const { return dac_[(entry & 0xFF) * 3 + component]; }
    uint8_t pel_mask() const { return pel_mask_; }
    // The byte at offset `offset` of segment A000h in mode 13h.
    uint8_t chained_byte(uint32_t offset) const {
        return planes_[offset & 3][offset & 0xFFFC];
    }
    // The mode 13h default colours that the BIOS loads (and the chipset
    // modes' too).
    static const std::array<uint8_t, 768>& default_256_colours();

protected:
    bool set_mode(uint8_t mode, bool clear) override;
    std::vector<uint8_t> rom_image() const override;
    uint32_t colour(uint8_t value) const override;
    // A DAC entry, after the PEL mask, as RGB: v -> (v << 2) | (v >> 4).
    uint32_t dac_rgb(uint8_t index) const;
    // Loads the default DAC colours for a 256-colour mode or for the
    // 64 colours of the 16-colour modes.
    void load_default_dac(bool colours_256);

    std::array<uint8_t, 768> dac_{};
    uint8_t pel_mask_ = 0xFF;
    uint8_t write_index_ = 0, read_index_ = 0;
    uint8_t write_component_ = 0, read_component_ = 0;
    uint8_t dac_state_ = 0;
    uint8_t pending_[3] = {};
};

}  // namespace pcsim
