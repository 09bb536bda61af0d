// Hercules Graphics Card: 64 KB at B0000h, the 6845 CRT controller at
// 3B4h/3B5h (its registers give the graphics screen's geometry), mode control 3B8h (bit 1 graphics, bit 3 video on, bit 5
// blink, bit 7 second page), status 3BAh (bit 7 the vertical sync, which
// comes and goes), configuration 3BFh (bit 0 allows graphics: while it is
// clear, writes to mode control leave bit 1 clear; bit 1 maps the second
// page at B8000h).  Its BIOS is the monochrome one: mode 07h
// only, so any mode request leaves 07h and clears the text page.
#include <string.h>

#include "pcsim/adapters/adapter.h"
#include "pcsim/adapters/crtc6845.h"
#include "pcsim/machine.h"

namespace pcsim {
namespace {

constexpr uint32_t HGC_BASE = 0xB0000;
constexpr uint32_t HGC_SIZE = 0x10000;
constexpr uint32_t TEXT_PAGE = 0x1000;
// The monochrome BIOS's 6845 table for its 80x25 text mode 07h.
constexpr uint8_t TEXT_CRTC[16] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19,
                                   0x02, 0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00};

class Hercules : public Adapter {
public:
    std::string name() const override { return "hercules"; }

    void attach(Machine& machine) override {
        Adapter::attach(machine);
        set_text_mode();
    }

    uint8_t port_in(uint16_t port, bool& handled) override {
        switch (port) {
        case 0x3BA: {
            // Bit 7 flips every third read, bit 0 (horizontal sync) every read.
            uint8_t v = uint8_t(((status_reads_ / 3) & 1 ? 0x80 : 0x00) | (status_reads_ & 1));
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
        case 0x3B8:
            // Without configuration bit 0 the graphics bit cannot be set.
            if (!(config_ & 0x01)) value &= uint8_t(~0x02);
            mode_control_ = value;
            break;
        case 0x3BF: config_ = value; break;
        default: handled = crtc_.port_out(port, value);
        }
    }

    uint8_t memory_read(uint32_t linear, bool& mapped) override {
        if (!decoded(linear)) {
            mapped = false;
            return 0xFF;
        }
        return memory_[linear - HGC_BASE];
    }

    void memory_write(uint32_t linear, uint8_t value, bool& mapped) override {
        if (!decoded(linear)) {
            mapped = false;
            return;
        }
        memory_[linear - HGC_BASE] = value;
    }

    bool video_bios(BiosRegs& regs) override {
        switch (regs.ax >> 8) {
        case 0x00:
            if (!(regs.ax & 0x80)) set_text_mode();
            return true;
        case 0x0F: regs.ax = 0x5007; regs.bx &= 0x00FF; return true;
        default: return false;
        }
    }

    uint8_t current_mode() const override { return 0x07; }

    // Graphics (mode control bit 1): the screen the 6845 scans, 16 pixels
    // per character clock and 4 banks of 8 KB by row scan line, white on
    // black (720x348 with the usual table; a blank 720x348 when the
    // registers display nothing); text: a blank 720x350 screen.
    Image render() const override {
        const bool graphics = (mode_control_ & 0x02) != 0;
        Image img;
        if (graphics && (mode_control_ & 0x08)) {
            const uint32_t page = (mode_control_ & 0x80) && (config_ & 0x02) ? 0x8000 : 0;
            img = crtc_.render_graphics(memory_, HGC_SIZE, page, 0x03);
            if (img.width > 0) return img;
        }
        img.width = 720;
        img.height = graphics ? 348 : 350;
        img.rgb.assign(size_t(img.width) * img.height * 3, 0);
        return img;
    }

private:
    bool decoded(uint32_t linear) const {
        return linear >= HGC_BASE && (linear < HGC_BASE + 0x8000 || (config_ & 0x02));
    }

    void set_text_mode() {
        mode_control_ = 0x28;
        crtc_.load(TEXT_CRTC, sizeof TEXT_CRTC);
        for (uint32_t i = 0; i < TEXT_PAGE; i += 2) {
            memory_[i] = 0x20;
            memory_[i + 1] = 0x07;
        }
    }

    uint8_t memory_[HGC_SIZE] = {};
    Crtc6845 crtc_{0x3B4};
    uint8_t mode_control_ = 0x28;
    uint8_t config_ = 0x00;
    unsigned status_reads_ = 0;
};

}  // namespace

std::unique_ptr<Adapter> make_hercules() { return std::make_unique<Hercules>(); }

}  // namespace pcsim
