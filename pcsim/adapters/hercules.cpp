// Hercules Graphics Card: 64 KB at B0000h, the 6845 CRT controller at
// 3B4h/3B5h, mode control 3B8h (bit 1 graphics, bit 3 video on, bit 5
// blink, bit 7 second page), status 3BAh (bit 7 the vertical sync, which
// comes and goes), configuration 3BFh (bit 0 allows graphics: while it is
// clear, writes to mode control leave bit 1 clear; bit 1 maps the second
// page at B8000h).  Its BIOS is the monochrome one: mode 07h
// only, so any mode request leaves 07h and clears the text page.
#include <string.h>

#include "pcsim/adapters/adapter.h"
#include "pcsim/machine.h"

namespace pcsim {
namespace {

constexpr uint32_t HGC_BASE = 0xB0000;
constexpr uint32_t HGC_SIZE = 0x10000;
constexpr uint32_t TEXT_PAGE = 0x1000;

class Hercules : public Adapter {
public:
    std::string name() const override { return "hercules"; }

    void attach(Machine& machine) override {
        Adapter::attach(machine);
        set_text_mode();
    }

    uint8_t port_in(uint16_t port, bool& handled) override {
        switch (port) {
        case 0x3B4: return index_;
        case 0x3B5: return (index_ >= 0x0E && index_ <= 0x11) ? crtc_[index_] : 0x00;
        case 0x3BA: {
            // Bit 7 flips every third read, bit 0 (horizontal sync) every read.
            uint8_t v = uint8_t(((status_reads_ / 3) & 1 ? 0x80 : 0x00) | (status_reads_ & 1));
            ++status_reads_;
            return v;
        }
        default: handled = false; return 0xFF;
        }
    }

    void port_out(uint16_t port, uint8_t value, bool& handled) override {
        switch (port) {
        case 0x3B4: index_ = value & 0x1F; break;
        case 0x3B5:
            if (index_ < 18) crtc_[index_] = value;
            break;
        case 0x3B8:
            // Without configuration bit 0 the graphics bit cannot be set.
            if (!(config_ & 0x01)) value &= uint8_t(~0x02);
            mode_control_ = value;
            break;
        case 0x3BF: config_ = value; break;
        default: handled = false;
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

    // Graphics (mode control bit 1): 720x348 in white on black; text: a
    // blank 720x350 screen.
    Image render() const override {
        const bool graphics = (mode_control_ & 0x02) != 0;
        Image img;
        img.width = 720;
        img.height = graphics ? 348 : 350;
        img.rgb.assign(size_t(img.width) * img.height * 3, 0);
        if (!graphics || !(mode_control_ & 0x08)) return img;
        const uint32_t page = (mode_control_ & 0x80) && (config_ & 0x02) ? 0x8000 : 0;
        for (int y = 0; y < 348; ++y)
            for (int x = 0; x < 720; ++x) {
                uint8_t byte = memory_[page + (y >> 2) * 90 + (y & 3) * 0x2000 + (x >> 3)];
                if (byte & (0x80 >> (x & 7)))
                    memset(&img.rgb[(size_t(y) * 720 + x) * 3], 0xFF, 3);
            }
        return img;
    }

private:
    bool decoded(uint32_t linear) const {
        return linear >= HGC_BASE && (linear < HGC_BASE + 0x8000 || (config_ & 0x02));
    }

    void set_text_mode() {
        mode_control_ = 0x28;
        for (uint32_t i = 0; i < TEXT_PAGE; i += 2) {
            memory_[i] = 0x20;
            memory_[i + 1] = 0x07;
        }
    }

    uint8_t memory_[HGC_SIZE] = {};
    uint8_t crtc_[18] = {};
    uint8_t index_ = 0;
    uint8_t mode_control_ = 0x28;
    uint8_t config_ = 0x00;
    unsigned status_reads_ = 0;
};

}  // namespace

std::unique_ptr<Adapter> make_hercules() { return std::make_unique<Hercules>(); }

}  // namespace pcsim
