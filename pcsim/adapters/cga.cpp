// IBM Color Graphics Adapter: 16 KB at B8000h (mirrored at BC000h, as the
// card decodes only 14 address bits), the 6845 CRT controller at 3D4h/3D5h,
// mode control 3D8h, colour select 3D9h, status 3DAh.  Its BIOS knows the
// text mode 03h and the 640x200 two-colour mode 06h; it has no function 1Bh
// and nothing at A0000h.
#include <string.h>

#include "pcsim/adapters/adapter.h"
#include "pcsim/machine.h"

namespace pcsim {
namespace {

constexpr uint32_t CGA_BASE = 0xB8000;
constexpr uint32_t CGA_SIZE = 0x4000;

class Cga : public Adapter {
public:
    std::string name() const override { return "cga"; }

    void attach(Machine& machine) override {
        Adapter::attach(machine);
        set_mode(0x03, true);
    }

    uint8_t port_in(uint16_t port, bool& handled) override {
        switch (port) {
        case 0x3D4: return index_;
        case 0x3D5:
            // Only the cursor address and light pen registers read back.
            return (index_ >= 0x0E && index_ <= 0x11) ? crtc_[index_] : 0x00;
        case 0x3DA: {
            // Display enable and vertical retrace come and go.
            uint8_t v = (status_reads_ & 7) < 2 ? 0x09 : 0x00;
            ++status_reads_;
            return v;
        }
        default: handled = false; return 0xFF;
        }
    }

    void port_out(uint16_t port, uint8_t value, bool& handled) override {
        switch (port) {
        case 0x3D4: index_ = value & 0x1F; break;
        case 0x3D5:
            if (index_ < 18) crtc_[index_] = value;
            break;
        case 0x3D8: mode_control_ = value; break;
        case 0x3D9: colour_select_ = value; break;
        default: handled = false;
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

    // Mode 06h in white on black; the text mode as a blank screen.
    Image render() const override {
        Image img;
        img.width = 640;
        img.height = 200;
        img.rgb.assign(size_t(640) * 200 * 3, 0);
        if (mode_ != 0x06 || !(mode_control_ & 0x08)) return img;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 640; ++x) {
                uint8_t byte = memory_[(y >> 1) * 80 + (y & 1) * 0x2000 + (x >> 3)];
                if (byte & (0x80 >> (x & 7)))
                    memset(&img.rgb[(size_t(y) * 640 + x) * 3], 0xFF, 3);
            }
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
    uint8_t crtc_[18] = {};
    uint8_t index_ = 0;
    uint8_t mode_ = 0x03;
    uint8_t mode_control_ = 0x29;
    uint8_t colour_select_ = 0x30;
    unsigned status_reads_ = 0;
};

}  // namespace

std::unique_ptr<Adapter> make_cga() { return std::make_unique<Cga>(); }

}  // namespace pcsim
