// The IBM Enhanced Graphics Adapter with 256 KB: four 64 KB planes, the
// sequencer, graphics controller, attribute controller and CRT controller
// behind their index/data ports, input status 1 with a vertical retrace
// that comes and goes as the status port is read, and its video BIOS.
//
// The class holds the register files and the planar memory logic that the
// VGA shares; the VGA model extends it (vga.h).
#pragma once
#include <stdint.h>

#include <array>
#include <vector>

#include "pcsim/adapters/adapter.h"

namespace pcsim {

class Ega : public Adapter {
public:
    explicit Ega(uint8_t start_mode = 0x03);

    std::string name() const override { return "ega"; }
    void attach(Machine& machine) override;
    uint8_t port_in(uint16_t port, bool& handled) override;
    void port_out(uint16_t port, uint8_t value, bool& handled) override;
    uint8_t memory_read(uint32_t linear, bool& mapped) override;
    void memory_write(uint32_t linear, uint8_t value, bool& mapped) override;
    bool video_bios(BiosRegs& regs) override;
    uint8_t current_mode() const override { return mode_; }
    Image render() const override;

    // ------------------------------------------------------------ inspection
    static constexpr uint32_t PLANE_SIZE = 0x10000;
    uint8_t* plane(int p) { return planes_[p & 3].data(); }
    const uint8_t* plane(int p) const { return planes_[p & 3].data(); }
    uint8_t map_mask() const { return seq_[2]; }
    uint8_t palette_register(int i) const { return attr_[i & 0x0F]; }
    uint8_t sequencer(int i) const { return i < 5 ? seq_[i] : 0; }
    uint8_t graphics(int i) const { return i < 9 ? gc_[i] : 0; }
    uint8_t attribute(int i) const { return i < 0x15 ? attr_[i] : 0; }
    uint8_t crtc(int i) const { return i < 0x19 ? crtc_[i] : 0; }
    uint8_t misc_output() const { return misc_; }
    // The attribute controller's flip-flop: true when the next write to
    // 3C0h is data.
    bool attribute_flip_flop() const { return attr_data_next_; }
    // The number of status reads so far: in retrace for reads 28-31 of
    // every 32.  A test sets it to place the next read in or out of retrace.
    void set_status_reads(unsigned reads) { status_reads_ = reads; }

protected:
    // For the VGA: registers readable, the VGA's extra modes.
    Ega(bool vga, uint8_t start_mode);

    // The register units behind index/data pairs.
    enum Unit : uint8_t { SEQ, GC, CRTC, ATTR };
    // Extended registers of a chipset: return true when the chip decodes
    // the index (the base model then does nothing more).
    virtual bool ext_read(Unit unit, uint8_t index, uint8_t& value) {
        (void)unit, (void)index, (void)value;
        return false;
    }
    virtual bool ext_write(Unit unit, uint8_t index, uint8_t value) {
        (void)unit, (void)index, (void)value;
        return false;
    }

    // BIOS function 00h.  Returns false for a mode the BIOS does not offer
    // (nothing changes then).
    virtual bool set_mode(uint8_t mode, bool clear);
    // The video BIOS ROM at C0000h.
    virtual std::vector<uint8_t> rom_image() const;
    // A displayed 6-bit attribute value as RGB.
    virtual uint32_t colour(uint8_t value) const;

    // The window at A0000h-BFFFFh that graphics controller register 06h
    // selects: true when `linear` lies in it, with its offset there.
    bool in_window(uint32_t linear, uint32_t& offset) const;
    // Planar accesses through the latches, the write modes and the map mask.
    uint8_t planar_read(uint32_t offset);
    void planar_write(uint32_t offset, uint8_t value);
    // Mode 10h/12h-style rendering of the four planes through the
    // attribute controller.
    Image render_planar(int width, int height, int bytes_per_row) const;
    uint16_t crtc_base() const { return (misc_ & 1) ? 0x3D0 : 0x3B0; }
    bool screen_on() const { return (attr_index_ & 0x20) != 0; }

    const bool vga_;
    uint8_t mode_ = 0x03;
    uint8_t misc_ = 0x67;
    std::array<uint8_t, 5> seq_{};
    std::array<uint8_t, 9> gc_{};
    std::array<uint8_t, 0x19> crtc_{};
    std::array<uint8_t, 0x15> attr_{};
    uint8_t seq_index_ = 0, gc_index_ = 0, crtc_index_ = 0;
    uint8_t attr_index_ = 0x20;
    bool attr_data_next_ = false;
    unsigned status_reads_ = 0;
    std::array<std::vector<uint8_t>, 4> planes_;
    std::array<uint8_t, 4> latch_{};
};

}  // namespace pcsim
