// The super-VGA models: a VGA (vga.h) with 1 MB of video memory and a
// packed 640x480x256 mode in which A0000h + offset reaches
// vram[bank base + offset], the bank base decoded from each chipset's own
// bank registers; and a VGA with a VESA BIOS extension.
#pragma once
#include <stdint.h>

#include <array>
#include <vector>

#include "pcsim/adapters/vga.h"

namespace pcsim {

class Svga : public Vga {
public:
    static constexpr uint32_t VRAM_SIZE = 0x100000;

    uint8_t memory_read(uint32_t linear, bool& mapped) override;
    void memory_write(uint32_t linear, uint8_t value, bool& mapped) override;
    Image render() const override;

    // ------------------------------------------------------------ inspection
    std::vector<uint8_t>& vram() { return vram_; }
    const std::vector<uint8_t>& vram() const { return vram_; }
    // True while the packed 640x480x256 mode is set.
    bool extended() const { return extended_; }
    // Where the window's offset 0 lies in video memory now.
    virtual uint32_t read_base() const = 0;
    virtual uint32_t write_base() const = 0;

protected:
    // `chip_mode`: the BIOS mode number of the packed 640x480x256 mode.
    explicit Svga(uint8_t chip_mode);
    bool set_mode(uint8_t mode, bool clear) override;
    // Sets the packed 640x480x256 mode, the default 256 colours loaded.
    void enter_extended(uint8_t mode, bool clear);
    // The bank registers as the mode set leaves them.
    virtual void reset_banks() = 0;

    const uint8_t chip_mode_;
    uint8_t window_map_ = 0x05;  // graphics controller 06h in that mode
    bool extended_ = false;
    uint16_t scan_line_ = 640;
    std::vector<uint8_t> vram_;
};

// Paradise PVGA1A / WD90C: graphics controller 0Fh locks registers
// 09h-0Eh (unlocked by 05h); 09h (PR0A) is the bank in 4 KB units.
class Paradise : public Svga {
public:
    Paradise();
    std::string name() const override { return "paradise"; }
    uint32_t read_base() const override { return uint32_t(pr_[0]) << 12; }
    uint32_t write_base() const override { return read_base(); }
    uint8_t paradise_register(uint8_t index) const { return pr_[(index - 9) & 7]; }

protected:
    bool ext_read(Unit unit, uint8_t index, uint8_t& value) override;
    bool ext_write(Unit unit, uint8_t index, uint8_t value) override;
    std::vector<uint8_t> rom_image() const override;
    void reset_banks() override;
    bool unlocked() const { return (pr_[6] & 7) == 5; }
    std::array<uint8_t, 8> pr_{};  // registers 09h-0Fh
};

// ATI VGA Wonder: extended registers at 1CEh/1CFh (the port word at
// C000:0010h of its ROM); register B2h bits 1-4 are the 64 KB bank.
class Ati : public Svga {
public:
    Ati();
    std::string name() const override { return "ati"; }
    uint8_t port_in(uint16_t port, bool& handled) override;
    void port_out(uint16_t port, uint8_t value, bool& handled) override;
    uint32_t read_base() const override { return uint32_t((ext_[0xB2] >> 1) & 0x0F) << 16; }
    uint32_t write_base() const override { return read_base(); }
    uint8_t extended_register(uint8_t index) const { return ext_[index]; }
    void set_extended_register(uint8_t index, uint8_t value) { ext_[index] = value; }

protected:
    std::vector<uint8_t> rom_image() const override;
    void reset_banks() override { ext_[0xB2] &= 0xE1; }
    std::array<uint8_t, 256> ext_{};
    uint8_t index_ = 0;
};

// Trident 8900: reading sequencer 0Bh gives the chip id and selects the
// new-mode register set, writing it selects the old one; every BIOS mode
// set selects the old set again; new-mode 0Eh is the 64 KB bank with bit 1
// inverted.  While graphics controller 06h maps 128 KB at A0000h, the
// processor's address bit 16 takes the place of the bank's bit 0: an odd
// bank reaches the even one below it at A0000h.
class Trident : public Svga {
public:
    explicit Trident(uint8_t chip_id = 0x04);
    std::string name() const override { return "trident"; }
    uint32_t read_base() const override;
    uint32_t write_base() const override { return read_base(); }
    bool new_mode() const { return new_mode_; }
    uint8_t new_mode_register(uint8_t index) const { return new_[(index - 0x0D) & 1]; }

protected:
    bool set_mode(uint8_t mode, bool clear) override;
    bool ext_read(Unit unit, uint8_t index, uint8_t& value) override;
    bool ext_write(Unit unit, uint8_t index, uint8_t value) override;
    void reset_banks() override { new_[1] = 0x02; }
    const uint8_t chip_id_;
    bool new_mode_ = false;
    uint8_t old_[2] = {}, new_[2] = {0x00, 0x02};  // sequencer 0Dh, 0Eh
};

// Tseng Labs ET4000: the key (03h to 3BFh, then A0h to the mode control
// port, in that order) opens the extended registers attribute 16h and CRT
// controller 33h; any other value written to the mode control port shuts
// them again; the segment select at 3CDh (low nibble the write bank, high
// nibble the read bank) is always open.
class Tseng : public Svga {
public:
    Tseng();
    std::string name() const override { return "tseng"; }
    uint8_t port_in(uint16_t port, bool& handled) override;
    void port_out(uint16_t port, uint8_t value, bool& handled) override;
    uint32_t read_base() const override { return uint32_t(segment_ >> 4) << 16; }
    uint32_t write_base() const override { return uint32_t(segment_ & 0x0F) << 16; }
    bool key_open() const { return key_; }
    uint8_t segment_select() const { return segment_; }

protected:
    bool ext_read(Unit unit, uint8_t index, uint8_t& value) override;
    bool ext_write(Unit unit, uint8_t index, uint8_t value) override;
    void reset_banks() override { segment_ = 0; }
    bool key_ = false;
    uint8_t hercules_compat_ = 0, mode_control_ = 0;
    uint8_t segment_ = 0, attr16_ = 0, crtc33_ = 0;
};

// Oak Technologies OTI-067/077: index/data at 3DEh/3DFh; the index port
// reads back with the chip's top bits; register 11h holds the write bank
// (low nibble) and the read bank (high nibble).
class Oak : public Svga {
public:
    explicit Oak(uint16_t chip = 0x067);
    std::string name() const override { return "oak"; }
    uint8_t port_in(uint16_t port, bool& handled) override;
    void port_out(uint16_t port, uint8_t value, bool& handled) override;
    uint32_t read_base() const override { return uint32_t(ext_[0x11] >> 4) << 16; }
    uint32_t write_base() const override { return uint32_t(ext_[0x11] & 0x0F) << 16; }
    uint8_t oak_register(uint8_t index) const { return ext_[index & 0x1F]; }

protected:
    void reset_banks() override { ext_[0x11] = 0; }
    const uint8_t top_bits_;
    uint8_t index_ = 0;
    std::array<uint8_t, 32> ext_{};
};

// A VGA with a VESA BIOS extension offering mode 101h (640x480x256) with
// window A at A000h.
class Vesa : public Svga {
public:
    explicit Vesa(const VesaConfig& config);
    std::string name() const override { return "vesa"; }
    bool video_bios(BiosRegs& regs) override;
    void vbe_window_function(uint16_t segment, uint16_t offset, BiosRegs& regs) override;
    uint32_t read_base() const override { return uint32_t(window_) * config_.win_granularity * 1024; }
    uint32_t write_base() const override { return read_base(); }
    uint16_t window_position() const { return window_; }
    // Where the ROM holds the window function and the mode list.
    static constexpr uint16_t WINDOW_FUNCTION_OFFSET = 0x0180;
    static constexpr uint16_t MODE_LIST_OFFSET = 0x0200;
    const VesaConfig& config() const { return config_; }

protected:
    std::vector<uint8_t> rom_image() const override;
    void reset_banks() override { window_ = 0; }
    bool listed(uint16_t mode) const;
    bool window_control(BiosRegs& regs);
    const VesaConfig config_;
    uint16_t window_ = 0;
    uint16_t vbe_mode_ = 0x0003;
};

}  // namespace pcsim
