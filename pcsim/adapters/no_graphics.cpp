// A monochrome display adapter without graphics (an MDA): the 4 KB text
// page at B0000h, the 6845 CRT controller at 3B4h/3B5h, mode control 3B8h
// and a status port 3BAh whose bit 7 never reads set.  Its BIOS knows mode
// 07h alone.  Nothing answers at A0000h.
#include "pcsim/adapters/adapter.h"
#include "pcsim/adapters/crtc6845.h"
#include "pcsim/machine.h"

namespace pcsim {
namespace {

constexpr uint32_t MDA_BASE = 0xB0000;
constexpr uint32_t MDA_SIZE = 0x1000;
// The monochrome BIOS's 6845 table for its 80x25 text mode 07h.
constexpr uint8_t TEXT_CRTC[16] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19,
                                   0x02, 0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00};

class NoGraphics : public Adapter {
public:
    std::string name() const override { return "none"; }

    void attach(Machine& machine) override {
        Adapter::attach(machine);
        clear();
    }

    uint8_t port_in(uint16_t port, bool& handled) override {
        switch (port) {
        case 0x3BA: return uint8_t(++status_reads_ & 1);  // horizontal sync only
        default: {
            uint8_t value = 0xFF;
            handled = crtc_.port_in(port, value);
            return value;
        }
        }
    }

    void port_out(uint16_t port, uint8_t value, bool& handled) override {
        switch (port) {
        case 0x3B8: break;
        default: handled = crtc_.port_out(port, value);
        }
    }

    uint8_t memory_read(uint32_t linear, bool& mapped) override {
        if (linear < MDA_BASE || linear >= MDA_BASE + MDA_SIZE) {
            mapped = false;
            return 0xFF;
        }
        return memory_[linear - MDA_BASE];
    }

    void memory_write(uint32_t linear, uint8_t value, bool& mapped) override {
        if (linear < MDA_BASE || linear >= MDA_BASE + MDA_SIZE) {
            mapped = false;
            return;
        }
        memory_[linear - MDA_BASE] = value;
    }

    bool video_bios(BiosRegs& regs) override {
        switch (regs.ax >> 8) {
        case 0x00:
            if (!(regs.ax & 0x80)) clear();
            return true;
        case 0x0F: regs.ax = 0x5007; regs.bx &= 0x00FF; return true;
        default: return false;
        }
    }

    uint8_t current_mode() const override { return 0x07; }

    Image render() const override {
        Image img;
        img.width = 720;
        img.height = 350;
        img.rgb.assign(size_t(720) * 350 * 3, 0);
        return img;
    }

private:
    void clear() {
        crtc_.load(TEXT_CRTC, sizeof TEXT_CRTC);
        for (uint32_t i = 0; i < MDA_SIZE; i += 2) {
            memory_[i] = 0x20;
            memory_[i + 1] = 0x07;
        }
    }

    uint8_t memory_[MDA_SIZE] = {};
    Crtc6845 crtc_{0x3B4};
    unsigned status_reads_ = 0;
};

}  // namespace

std::unique_ptr<Adapter> make_no_graphics() { return std::make_unique<NoGraphics>(); }

}  // namespace pcsim
