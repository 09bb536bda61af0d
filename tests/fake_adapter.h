// A scriptable display adapter for tests that need answers no real model
// gives on demand: the VBE blocks, the input status bits, a ROM that the
// mode set changes.  It records nothing itself; the machine's trace does.
#pragma once
#include <stdint.h>
#include <string.h>

#include <array>
#include <deque>
#include <functional>
#include <vector>

#include "pcsim/adapters/adapter.h"
#include "pcsim/machine.h"

namespace selfpic::test {

class FakeAdapter : public pcsim::Adapter {
public:
    std::string name() const override { return "fake"; }

    uint8_t misc_output = 0x01;     // port 3CCh
    std::deque<uint8_t> status;     // successive reads of 3DAh / 3BAh, then 00h
    bool vbe = true;                // answers the VBE functions
    uint16_t vbe_status = 0x004F;   // what 4F00h answers
    std::array<uint8_t, 256> mode_info{};
    std::function<void(uint8_t mode)> on_mode_set;
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x20000, 0);
    uint8_t mode = 0x03;

    void set_mode_info_word(int offset, uint16_t value) {
        mode_info[offset] = uint8_t(value);
        mode_info[offset + 1] = uint8_t(value >> 8);
    }

    uint8_t port_in(uint16_t port, bool& handled) override {
        handled = true;
        if (port == 0x3CC) return misc_output;
        if (port == 0x3DA || port == 0x3BA) {
            if (status.empty()) return 0;
            uint8_t v = status.front();
            status.pop_front();
            return v;
        }
        handled = false;
        return 0xFF;
    }
    void port_out(uint16_t, uint8_t, bool& handled) override { handled = true; }
    uint8_t memory_read(uint32_t linear, bool& mapped) override {
        mapped = true;
        return memory[linear - 0xA0000];
    }
    void memory_write(uint32_t linear, uint8_t value, bool& mapped) override {
        mapped = true;
        memory[linear - 0xA0000] = value;
    }
    bool video_bios(pcsim::BiosRegs& regs) override {
        if ((regs.ax >> 8) == 0x00) {
            mode = uint8_t(regs.ax);
            if (on_mode_set) on_mode_set(mode);
            return true;
        }
        if ((regs.ax >> 8) == 0x10) return true;
        if (!vbe || (regs.ax >> 8) != 0x4F) return false;
        switch (regs.ax) {
        case 0x4F00:
            if (regs.buffer) memcpy(regs.buffer, "VESA", 4);
            regs.ax = vbe_status;
            return true;
        case 0x4F01:
            if (regs.buffer) memcpy(regs.buffer, mode_info.data(), mode_info.size());
            regs.ax = 0x004F;
            return true;
        case 0x4F02:
            if (on_mode_set) on_mode_set(0xFF);
            regs.ax = 0x004F;
            return true;
        default:
            return false;
        }
    }
    uint8_t current_mode() const override { return mode; }
    pcsim::Image render() const override { return {}; }
};

// A machine with a FakeAdapter; `fake` points at it.
inline std::unique_ptr<pcsim::Machine> fake_machine(FakeAdapter*& fake) {
    auto a = std::make_unique<FakeAdapter>();
    fake = a.get();
    return std::make_unique<pcsim::Machine>(std::move(a));
}

}  // namespace selfpic::test
