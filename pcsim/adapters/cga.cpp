// IBM Color Graphics Adapter: 16 KB at B8000h (mirrored at BC000h, as the
// card decodes only 14 address bits), the 6845 CRT controller at 3D4h/3D5h
// (its registers give the graphics screen's geometry),
// mode control 3D8h, colour select 3D9h, status 3DAh.  Its BIOS knows the
// text mode 03h and the 640x200 two-colour mode 06h; it has no function 1Bh
// and nothing at A0000h.
#include <string.h>

#include "pcsim/adapters/adapter.h"
#include "pcsim/adapters/crtc6845.h"
#include "pcsim/machine.h"

namespace pcsim {
namespace {

constexpr uint32_t CGA_BASE = 0xB8000;
constexpr uint32_t CGA_SIZE = 0x4000;
// The BIOS's 6845 tables: 80x25 text (mode 03h) and 640x200 graphics
// (mode 06h).
constexpr uint8_t TEXT_CRTC[16] = {0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C,
                                   0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t GRAPHICS_CRTC[16] = {0x38, 0x28, 0x2D, 0x0A, 0x7F, 0x06, 0x64, 0x70,
                                       0x02, 0x01, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
// Mode control bits: graphics, video on, 640-pixel graphics.
constexpr uint8_t MODE_GRAPHICS = 0x02, MODE_VIDEO_ON = 0x08, MODE_640 = 0x10;

class Cga : public Adapter {
public:
    std::string name() const override { return "cga"; }

    void attach(Machine& machine) override {
        Adapter::attach(machine);
        set_mode(0x03, true);
    }

    uint8_t port_in(uint16_t port, bool& handled) override {
        switch (port) {
        case 0x3DA: {
            // Display enable and vertical retrace come and go.
            uint8_t v = (status_reads_ & 7) < 2 ? 0x09 : 0x00;
            ++status_reads_;
            return v;
        }
        default: {
            uint8_t value = 0xFF;
            handled = crtc_.port_in(port, value);
            return value;
        }
        }
    }

    void port_out(uint16_t port, uint8_t value, bool& handled) override {
        switch (port) {
        case 0x3D8: mode_control_ = value; break;
        case 0x3D9: colour_select_ = value; break;
        default: handled = crtc_.port_out(port, value);
        }
    }

    uint8_t memory_read(uint32_t linear, bool& mapped) override {
        if (linear < CGA_BASE) {
            mapped = false;
            return 0xFF;
        }
        return memory_[(linear - CGA_BASE) & (CGA_SIZE - 1)];
    }

    void memory_write(uint32_t linear, uint8_t value, bool& mapped) override {
        if (linear < CGA_BASE) {
            mapped = false;
            return;
        }
        memory_[(linear - CGA_BASE) & (CGA_SIZE - 1)] = value;
    }

    bool video_bios(BiosRegs& regs) override {
        switch (regs.ax >> 8) {
        case 0x00: set_mode(regs.ax & 0xFF, false); return true;
        case 0x0F: regs.ax = uint16_t(0x5000 | mode_); regs.bx &= 0x00FF; return true;
        default: return false;
        }
    }

    uint8_t current_mode() const override { return mode_; }

    // 640-pixel graphics in white on black: the screen the 6845 scans,
    // 16 pixels per character clock and two banks of 8 KB by row scan line
    // (640x200 with the BIOS's table); text, or registers that display
    // nothing, as a blank 640x200 screen.
    Image render() const override {
        const uint8_t on = MODE_GRAPHICS | MODE_VIDEO_ON | MODE_640;
        if ((mode_control_ & on) == on) {
            Image img = crtc_.render_graphics(memory_, CGA_SIZE, 0, 0x01);
            if (img.width > 0) return img;
        }
        Image img;
        img.width = 640;
        img.height = 200;
        img.rgb.assign(size_t(640) * 200 * 3, 0);
        return img;
    }

private:
    // Modes 03h and 06h; the BIOS leaves any other request unanswered.
    void set_mode(uint8_t request, bool force) {
        uint8_t mode = request & 0x7F;
        if (mode != 0x03 && mode != 0x06 && !force) return;
        mode_ = mode;
        mode_control_ = mode == 0x06 ? 0x1E : 0x29;
        colour_select_ = mode == 0x06 ? 0x3F : 0x30;
        crtc_.load(mode == 0x06 ? GRAPHICS_CRTC : TEXT_CRTC, sizeof TEXT_CRTC);
        if (request & 0x80) return;  // memory kept
        if (mode == 0x06) {
            memset(memory_, 0, sizeof memory_);
        } else {
            for (uint32_t i = 0; i < CGA_SIZE; i += 2) {
                memory_[i] = 0x20;
                memory_[i + 1] = 0x07;
            }
        }
    }

    uint8_t memory_[CGA_SIZE] = {};
    Crtc6845 crtc_{0x3D4};
    uint8_t mode_ = 0x03;
    uint8_t mode_control_ = 0x29;
    uint8_t colour_select_ = 0x30;
    unsigned status_reads_ = 0;
};

}  // namespace

std::unique_ptr<Adapter> make_cga() { return std::make_unique<Cga>(); }

}  // namespace pcsim
