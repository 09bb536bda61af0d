// The super-VGA chipset models and the VESA BIOS model: what each answers
// to the chipset probes, how each decodes its bank registers into the
// 1 MB of video memory, the VBE blocks and window control, and the
// rendering of the 640x480x256 modes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "pcsim/adapters/svga.h"
#include "pcsim/machine.h"
#include "pcsim_bios.h"

namespace {

using pcsim::BiosRegs;
using pcsim::Machine;
using pcsim::Svga;

using pcsim::test::bios;

Svga& svga(Machine& m) { return *static_cast<Svga*>(m.adapter()); }

// ------------------------------------------------------------------ probes

bool rom_holds(Machine& m, uint16_t offset, const char* text) {
    for (size_t i = 0; text[i]; ++i)
        if (m.read8(0xC0000 + offset + i) != uint8_t(text[i])) return false;
    return true;
}

uint8_t sequencer_0b(Machine& m) {
    m.out8(0x3C4, 0x0B);
    return m.in8(0x3C5);
}

uint8_t oak_read_back(Machine& m) {
    m.out8(0x3DE, 0x1A);
    return m.in8(0x3DE);
}

// The Tseng test as the probe makes it: the key, then bit 4 of attribute
// 16h and the low bits of CRTC 33h flipped, read and restored.
bool attribute_16h_toggles(Machine& m) {
    m.out8(0x3BF, 0x03);
    m.out8(0x3D8, 0xA0);
    auto access = [&] { m.in8(0x3DA), m.out8(0x3C0, 0x36); };
    access();
    const uint8_t old = m.in8(0x3C1);
    access();
    m.out8(0x3C0, old ^ 0x10);
    access();
    const uint8_t now = m.in8(0x3C1);
    access();
    m.out8(0x3C0, old);
    return now != old;
}

bool crtc_33h_toggles(Machine& m) {
    m.out8(0x3D4, 0x33);
    const uint8_t old = m.in8(0x3D5);
    m.out8(0x3D5, old ^ 0x0F);
    const uint8_t now = m.in8(0x3D5);
    m.out8(0x3D5, old);
    return ((now ^ old) & 0x0F) != 0;
}

struct ProbeCase {
    const char* adapter;
    bool paradise_rom, ati_rom;
    uint8_t sr0b, oak_3de;
    bool attr16, crtc33, vbe;
};

class ProbeAnswers : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeAnswers, AreThoseOfTheChipAndOtherwiseOfAPlainVga) {
    const ProbeCase& c = GetParam();
    auto m = pcsim::make_machine(c.adapter);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->adapter()->name(), c.adapter);
    uint8_t info[262] = {};
    const uint16_t status = bios(*m, 0x4F00, 0, 0, 0, info).ax;
    EXPECT_EQ(status == 0x004F, c.vbe);
    if (!c.vbe) {
        EXPECT_EQ(status, 0x4F00);  // unanswered: AX unchanged
    }
    EXPECT_EQ(rom_holds(*m, 0x7D, "VGA="), c.paradise_rom);
    EXPECT_EQ(rom_holds(*m, 0x31, "761295520"), c.ati_rom);
    EXPECT_EQ(sequencer_0b(*m), c.sr0b);
    EXPECT_EQ(oak_read_back(*m), c.oak_3de);
    EXPECT_EQ(attribute_16h_toggles(*m), c.attr16);
    EXPECT_EQ(crtc_33h_toggles(*m), c.crtc33);
    EXPECT_EQ(bios(*m, 0x1B00, 0, 0, 0, info).ax & 0xFF, 0x1B);
}

INSTANTIATE_TEST_SUITE_P(
    Models, ProbeAnswers,
    ::testing::Values(ProbeCase{"vga", false, false, 0x00, 0xFF, false, false, false},
                      ProbeCase{"paradise", true, false, 0x00, 0xFF, false, false, false},
                      ProbeCase{"ati", false, true, 0x00, 0xFF, false, false, false},
                      ProbeCase{"trident", false, false, 0x04, 0xFF, false, false, false},
                      ProbeCase{"oak", false, false, 0x00, 0x5A, false, false, false},
                      ProbeCase{"tseng", false, false, 0x00, 0xFF, true, true, false},
                      ProbeCase{"vesa", false, false, 0x00, 0xFF, false, false, true}),
    [](const auto& info) { return std::string(info.param.adapter); });

TEST(ChipVariants, TridentIdsAndTheOtherOakChip) {
    for (uint8_t id : {0x02, 0x03, 0x13, 0x23, 0x83, 0x93}) {
        Machine m{pcsim::make_trident(id)};
        EXPECT_EQ(sequencer_0b(m), id);
    }
    Machine oak{pcsim::make_oak(0x077)};
    EXPECT_EQ(oak_read_back(oak), 0x7A);
}

TEST(ChipVariants, TsengExtendedRegistersStayShutWithoutTheKey) {
    Machine m{pcsim::make_tseng()};
    m.out8(0x3D4, 0x33);
    m.out8(0x3D5, 0x05);
    EXPECT_EQ(m.in8(0x3D5), 0x00);
    EXPECT_FALSE(static_cast<pcsim::Tseng&>(svga(m)).key_open());
    EXPECT_TRUE(attribute_16h_toggles(m));  // gives the key
    m.out8(0x3D5, 0x05);
    EXPECT_EQ(m.in8(0x3D5), 0x05);
}

// The key opens only in its order: 03h to 3BFh, then A0h to the mode
// control port of the current (colour or mono) address.
struct TsengKeyCase {
    const char* what;
    bool mono;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    bool open;
};

TEST(ChipVariants, TsengKeyOpensOnlyInItsOrder) {
    const TsengKeyCase cases[] = {
        {"03h then A0h", false, {{0x3BF, 0x03}, {0x3D8, 0xA0}}, true},
        {"A0h then 03h", false, {{0x3D8, 0xA0}, {0x3BF, 0x03}}, false},
        {"A0h, 03h, A0h", false, {{0x3D8, 0xA0}, {0x3BF, 0x03}, {0x3D8, 0xA0}}, true},
        {"A0h to the mono port in colour", false, {{0x3BF, 0x03}, {0x3B8, 0xA0}}, false},
        {"mono: A0h to 3B8h", true, {{0x3BF, 0x03}, {0x3B8, 0xA0}}, true},
        {"mono: A0h then 03h", true, {{0x3B8, 0xA0}, {0x3BF, 0x03}}, false},
        {"wrong first half", false, {{0x3BF, 0x01}, {0x3D8, 0xA0}}, false},
        {"shut again", false, {{0x3BF, 0x03}, {0x3D8, 0xA0}, {0x3BF, 0x01}, {0x3D8, 0x29}}, false},
    };
    for (const TsengKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m{pcsim::make_tseng()};
        if (c.mono) m.out8(0x3C2, 0x62);  // misc output bit 0 clear: mono addresses
        for (const auto& w : c.writes) m.out8(w.first, w.second);
        EXPECT_EQ(static_cast<pcsim::Tseng&>(svga(m)).key_open(), c.open);
        const uint16_t crtc = c.mono ? 0x3B4 : 0x3D4;
        m.out8(crtc, 0x33);
        m.out8(crtc + 1, 0x05);
        EXPECT_EQ(m.in8(crtc + 1), c.open ? 0x05 : 0x00);
    }
}

// ------------------------------------------------------------------ banks

// Each chip's mode set and bank programming, as the program does them.
struct BankCase {
    const char* adapter;
    std::function<void(Machine&)> set_mode;
    std::function<void(Machine&, uint8_t)> select;
};

void bios_mode(Machine& m, uint8_t mode) { bios(m, mode); }

const BankCase BANK_CASES[] = {
    {"paradise", [](Machine& m) { bios_mode(m, 0x5F); },
     [](Machine& m, uint8_t b) {
         m.out16(0x3CE, 0x050F);
         m.out16(0x3CE, uint16_t((((b * 16) & 0xFF) << 8) | 0x09));
     }},
    {"ati",
     [](Machine& m) {
         bios_mode(m, 0x62);
         // Bits outside the bank field set: bank selection must keep them.
         static_cast<pcsim::Ati&>(svga(m)).set_extended_register(0xB2, 0xE1);
     },
     [](Machine& m, uint8_t b) {
         const uint16_t port = uint16_t(m.read8(0xC0010) | (m.read8(0xC0011) << 8));
         m.out8(port, 0xB2);
         const uint8_t v = m.in8(port + 1);
         m.out16(port, uint16_t((((v & 0xE1) | ((b * 2) & 0xFF)) << 8) | 0xB2));
     }},
    {"trident", [](Machine& m) { bios_mode(m, 0x5D); },
     [](Machine& m, uint8_t b) {
         m.out8(0x3CE, 0x06);
         const uint8_t gc6 = m.in8(0x3CF);
         m.out16(0x3CE, uint16_t(((gc6 | 0x04) << 8) | 0x06));
         m.out8(0x3C4, 0x0B);
         (void)m.in8(0x3C5);
         m.out16(0x3C4, uint16_t(((b ^ 0x02) << 8) | 0x0E));
     }},
    {"tseng", [](Machine& m) { bios_mode(m, 0x2E); },
     [](Machine& m, uint8_t b) {
         m.out8(0x3BF, 0x03);
         m.out8(0x3D8, 0xA0);
         m.out8(0x3CD, uint8_t((b & 0x0F) * 0x11));
     }},
    {"oak", [](Machine& m) { bios_mode(m, 0x53); },
     [](Machine& m, uint8_t b) { m.out16(0x3DE, uint16_t((((b & 0x0F) * 0x11) << 8) | 0x11)); }},
    {"vesa", [](Machine& m) { bios(m, 0x4F02, 0x0101); },
     [](Machine& m, uint8_t b) { bios(m, 0x4F05, 0x0000, 0, b); }},
    {"vesa", [](Machine& m) { bios(m, 0x4F02, 0x0101); },
     [](Machine& m, uint8_t b) {
         BiosRegs r;
         r.ax = 0x4F05, r.bx = 0x0000, r.dx = b;
         m.vbe_window_function(0xC000, pcsim::Vesa::WINDOW_FUNCTION_OFFSET, r);
     }},
};

TEST(Banks, AByteAtA000_1234LandsInTheProgrammedBank) {
    for (const BankCase& c : BANK_CASES) {
        SCOPED_TRACE(c.adapter);
        auto m = pcsim::make_machine(c.adapter);
        c.set_mode(*m);
        Svga& s = svga(*m);
        ASSERT_TRUE(s.extended());
        for (uint8_t bank : {0, 1, 2, 4, 3, 15}) {
            c.select(*m, bank);
            m->write8(0xA1234, uint8_t(0xB0 + bank));
            EXPECT_EQ(s.vram()[bank * 0x10000u + 0x1234], 0xB0 + bank) << int(bank);
            EXPECT_EQ(m->read8(0xA1234), 0xB0 + bank) << int(bank);
        }
        m->write8(0xAFFFF, 0x7E);  // the window's last byte, bank 15
        EXPECT_EQ(s.vram()[0xFFFFF], 0x7E);
    }
}

TEST(Banks, ModeSetClearsVideoMemoryAndMapsBankZero) {
    for (const BankCase& c : BANK_CASES) {
        SCOPED_TRACE(c.adapter);
        auto m = pcsim::make_machine(c.adapter);
        c.set_mode(*m);
        c.select(*m, 3);
        m->write8(0xA0000, 0x55);
        c.set_mode(*m);
        EXPECT_EQ(svga(*m).vram()[0x30000], 0x00);
        m->write8(0xA0010, 0x66);
        EXPECT_EQ(svga(*m).vram()[0x10], 0x66);
        bios(*m, 0x0003);
        EXPECT_FALSE(svga(*m).extended());
    }
}

TEST(Banks, ParadiseBankRegisterIsLockedUntil05hInRegister0Fh) {
    Machine m{pcsim::make_paradise()};
    bios(m, 0x005F);
    m.out16(0x3CE, 0x3009);  // locked: ignored
    m.write8(0xA0000, 0x11);
    EXPECT_EQ(svga(m).vram()[0], 0x11);
    m.out16(0x3CE, 0x050F);
    m.out16(0x3CE, 0x3009);  // bank 3 in 4 KB units
    m.write8(0xA0000, 0x22);
    EXPECT_EQ(svga(m).vram()[0x30000], 0x22);
    m.out16(0x3CE, 0x0109);  // 4 KB granularity: 1000h
    m.write8(0xA0000, 0x33);
    EXPECT_EQ(svga(m).vram()[0x1000], 0x33);
    m.out8(0x3CE, 0x09);
    EXPECT_EQ(m.in8(0x3CF), 0x01);
}

TEST(Banks, AtiKeepsTheOtherBitsOfB2h) {
    Machine m{pcsim::make_ati()};
    bios(m, 0x0062);
    auto& ati = static_cast<pcsim::Ati&>(svga(m));
    ati.set_extended_register(0xB2, 0xFF);
    BANK_CASES[1].select(m, 2);
    EXPECT_EQ(ati.extended_register(0xB2), 0xE5);
    m.out8(0x1CE, 0xB2);
    EXPECT_EQ(m.in8(0x1CF), 0xE5);
    EXPECT_EQ(ati.read_base(), 0x20000u);
}

TEST(Banks, TridentBankNeedsTheNewModeSetAndInvertsBit1) {
    Machine m{pcsim::make_trident()};
    bios(m, 0x005D);
    auto& t = static_cast<pcsim::Trident&>(svga(m));
    // The BIOS leaves the 128 KB map: B0000h reaches the next 64 KB.
    m.write8(0xB0000, 0x44);
    EXPECT_EQ(t.vram()[0x10000], 0x44);
    // Written after the old register set was selected, 0Eh is not the bank.
    m.out16(0x3C4, 0x000B);
    m.out16(0x3C4, 0x000E);
    EXPECT_EQ(t.write_base(), 0u);
    BANK_CASES[2].select(m, 0);
    EXPECT_TRUE(t.new_mode());
    EXPECT_EQ(t.new_mode_register(0x0E), 0x02);
    EXPECT_EQ(m.read8(0xB0000), 0xFF);  // 64 KB window now
    BANK_CASES[2].select(m, 2);
    EXPECT_EQ(t.new_mode_register(0x0E), 0x00);
    EXPECT_EQ(t.write_base(), 0x20000u);
}

// The bank switch without the graphics controller 06h step leaves the
// 128 KB map of the mode set: an odd bank then stores into the even bank
// below it, and the pixel shows on the wrong row of the screen.
TEST(Banks, TridentBankWithoutTheGc06StepMisplacesPixels) {
    const auto no_gc_step = [](Machine& m, uint8_t b) {
        m.out8(0x3C4, 0x0B);
        (void)m.in8(0x3C5);
        m.out16(0x3C4, uint16_t(((b ^ 0x02) << 8) | 0x0E));
    };
    for (bool gc_step : {true, false}) {
        SCOPED_TRACE(gc_step ? "with the step" : "without it");
        Machine m{pcsim::make_trident()};
        bios(m, 0x005D);
        if (gc_step)
            BANK_CASES[2].select(m, 1);
        else
            no_gc_step(m, 1);
        m.write8(0xA0180 + 5, 0x0F);  // bank 1: row 103, pixel 5
        pcsim::Image image = m.adapter()->render();
        EXPECT_EQ(image.pixel(5, 103), gc_step ? 0xFFFFFFu : 0u);
        EXPECT_EQ(image.pixel(389, 0), gc_step ? 0u : 0xFFFFFFu);  // offset 185h of bank 0
    }
}

// A mode set selects the old-mode register set again: the bank register
// is reached only after 0Bh has been read once more.
TEST(Banks, TridentModeSetReturnsToTheOldRegisterSet) {
    for (uint8_t mode : {0x5D, 0x13, 0x12, 0x03}) {
        SCOPED_TRACE(int(mode));
        Machine m{pcsim::make_trident()};
        auto& t = static_cast<pcsim::Trident&>(svga(m));
        bios(m, 0x005D);
        sequencer_0b(m);
        ASSERT_TRUE(t.new_mode());
        bios(m, mode);
        EXPECT_FALSE(t.new_mode());
        bios(m, 0x005D);
        EXPECT_FALSE(t.new_mode());
        m.out16(0x3C4, 0x000E);  // old-mode 0Eh: not the bank
        EXPECT_EQ(t.write_base(), 0u);
        BANK_CASES[2].select(m, 3);
        EXPECT_EQ(t.write_base(), 0x30000u);
    }
}

TEST(Banks, TsengAndOakReadAndWriteBanksApart) {
    for (const char* name : {"tseng", "oak"}) {
        SCOPED_TRACE(name);
        auto m = pcsim::make_machine(name);
        Svga& s = svga(*m);
        bios(*m, std::string(name) == "tseng" ? 0x2E : 0x53);
        s.vram()[0x20000 + 0x40] = 0x9C;
        if (std::string(name) == "tseng")
            m->out8(0x3CD, 0x21);  // read bank 2, write bank 1
        else
            m->out16(0x3DE, 0x2111);
        m->write8(0xA0040, 0x5D);
        EXPECT_EQ(s.vram()[0x10040], 0x5D);
        EXPECT_EQ(m->read8(0xA0040), 0x9C);
    }
}

// ------------------------------------------------------------------ VESA

uint16_t word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

TEST(VesaBios, ControllerInformationPointsAtTheModeListInRom) {
    Machine m{pcsim::make_vesa()};
    uint8_t info[262];
    std::memset(info, 0xEE, sizeof info);
    EXPECT_EQ(bios(m, 0x4F00, 0, 0, 0, info).ax, 0x004F);
    EXPECT_EQ(std::memcmp(info, "VESA", 4), 0);
    EXPECT_EQ(word(info + 4), 0x0200);
    EXPECT_EQ(info[255], 0x00);
    EXPECT_EQ(info[256], 0xEE);  // 256 bytes written, no more
    const uint32_t list = (uint32_t(word(info + 0x10)) << 4) + word(info + 0x0E);
    EXPECT_GE(list, 0xC0000u);
    std::vector<uint16_t> modes;
    for (uint32_t a = list; modes.size() < 8; a += 2) {
        modes.push_back(m.read16(a));
        if (modes.back() == 0xFFFF) break;
    }
    EXPECT_EQ(modes, (std::vector<uint16_t>{0x100, 0x101, 0x103, 0xFFFF}));
}

TEST(VesaBios, AFailingBiosReturnsItsStatusAndWritesNothing) {
    pcsim::VesaConfig config;
    config.status = 0x014F;
    Machine m{pcsim::make_vesa(config)};
    uint8_t info[262] = {};
    EXPECT_EQ(bios(m, 0x4F00, 0, 0, 0, info).ax, 0x014F);
    EXPECT_EQ(info[0], 0x00);
}

TEST(VesaBios, ModeInformationFollowsTheConfiguration) {
    struct Case {
        uint16_t granularity, size, bytes_per_line, rows;
        bool function;
    };
    for (Case c : {Case{64, 64, 640, 480, true}, Case{4, 64, 1024, 600, false}}) {
        pcsim::VesaConfig config;
        config.win_granularity = c.granularity, config.win_size = c.size;
        config.bytes_per_scan_line = c.bytes_per_line, config.y_resolution = c.rows;
        config.window_function = c.function;
        Machine m{pcsim::make_vesa(config)};
        uint8_t info[256];
        std::memset(info, 0xEE, sizeof info);
        EXPECT_EQ(bios(m, 0x4F01, 0, 0x0101, 0, info).ax, 0x004F);
        EXPECT_EQ(info[2] & 0x07, 0x07);
        EXPECT_EQ(word(info + 0x04), c.granularity);
        EXPECT_EQ(word(info + 0x06), c.size);
        EXPECT_EQ(word(info + 0x08), 0xA000);
        EXPECT_EQ(word(info + 0x0E) != 0, c.function);
        if (c.function) {
            EXPECT_EQ(word(info + 0x0E), 0xC000);
            EXPECT_EQ(m.read8(0xC0000 + word(info + 0x0C)), 0xCB);  // RETF
        } else {
            EXPECT_EQ(word(info + 0x0C), 0x0000);
        }
        EXPECT_EQ(word(info + 0x10), c.bytes_per_line);
        EXPECT_EQ(word(info + 0x12), 640);
        EXPECT_EQ(word(info + 0x14), c.rows);
        EXPECT_EQ(info[0x19], 8);
        EXPECT_EQ(info[0x1B], 4);
    }
}

TEST(VesaBios, WindowPositionCountsInGranularityUnits) {
    pcsim::VesaConfig config;
    config.win_granularity = 4;
    Machine m{pcsim::make_vesa(config)};
    bios(m, 0x4F02, 0x0101);
    EXPECT_EQ(bios(m, 0x4F05, 0x0000, 0, 48).ax, 0x004F);  // bank 3
    m.write8(0xA0005, 0x31);
    EXPECT_EQ(svga(m).vram()[0x30005], 0x31);
    EXPECT_EQ(bios(m, 0x4F05, 0x0100).dx, 48);

    m.clear_trace();
    BiosRegs r;
    r.ax = 0x4F05, r.dx = 1;
    m.vbe_window_function(0xC000, pcsim::Vesa::WINDOW_FUNCTION_OFFSET, r);
    m.write8(0xA0005, 0x32);
    EXPECT_EQ(svga(m).vram()[0x1005], 0x32);
    ASSERT_EQ(m.trace().size(), 1u);
    EXPECT_EQ(m.trace()[0].kind, pcsim::TraceEvent::FARCALL);
}

TEST(VesaBios, SetModeClearsMemoryUnlessBit15AndTheWindowFunctionMayBeAbsent) {
    Machine m{pcsim::make_vesa()};
    bios(m, 0x4F02, 0x0101);
    m.write8(0xA0000, 0x12);
    bios(m, 0x4F02, 0x8101);
    EXPECT_EQ(svga(m).vram()[0], 0x12);
    bios(m, 0x4F02, 0x0101);
    EXPECT_EQ(svga(m).vram()[0], 0x00);

    pcsim::VesaConfig config;
    config.window_function = false;
    Machine none{pcsim::make_vesa(config)};
    BiosRegs r;
    r.ax = 0x4F05;
    EXPECT_THROW(none.vbe_window_function(0xC000, pcsim::Vesa::WINDOW_FUNCTION_OFFSET, r),
                 pcsim::MachineFault);
}

// The window function answers only at the address the mode information
// gives and only to AX = 4F05h, BX = 0000h; anything else faults, while
// INT 10h 4F05h still answers both set and get.
struct FarCallCase {
    uint16_t segment, offset, ax, bx;
    bool answers;
};

TEST(VesaBios, WindowFunctionAnswersOnlyAtItsAddressToSetWindowA) {
    Machine info_m{pcsim::make_vesa()};
    uint8_t block[256];
    bios(info_m, 0x4F01, 0, 0x0101, 0, block);
    const uint16_t offset = uint16_t(block[0x0C] | (block[0x0D] << 8));
    const uint16_t segment = uint16_t(block[0x0E] | (block[0x0F] << 8));
    ASSERT_EQ(segment, 0xC000);
    ASSERT_EQ(offset, pcsim::Vesa::WINDOW_FUNCTION_OFFSET);
    const FarCallCase cases[] = {
        {segment, offset, 0x4F05, 0x0000, true},
        {uint16_t(segment + (offset >> 4)), uint16_t(offset & 0x0F), 0x4F05, 0x0000, true},  // same address
        {offset, segment, 0x4F05, 0x0000, false},  // offset and segment swapped
        {segment, 0x0000, 0x4F05, 0x0000, false},
        {segment, uint16_t(offset + 1), 0x4F05, 0x0000, false},
        {segment, offset, 0x0005, 0x0000, false},
        {segment, offset, 0x4F02, 0x0000, false},
        {segment, offset, 0x0000, 0x0000, false},
        {segment, offset, 0x4F05, 0x0100, false},  // get window
        {segment, offset, 0x4F05, 0x0001, false},  // window B
    };
    for (const FarCallCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.segment << ":" << c.offset << " ax=" << c.ax
                                        << " bx=" << c.bx);
        Machine m{pcsim::make_vesa()};
        bios(m, 0x4F02, 0x0101);
        BiosRegs r;
        r.ax = c.ax, r.bx = c.bx, r.dx = 5;
        if (c.answers) {
            EXPECT_NO_THROW(m.vbe_window_function(c.segment, c.offset, r));
            EXPECT_EQ(static_cast<pcsim::Vesa&>(svga(m)).window_position(), 5);
        } else {
            EXPECT_THROW(m.vbe_window_function(c.segment, c.offset, r), pcsim::MachineFault);
            EXPECT_EQ(static_cast<pcsim::Vesa&>(svga(m)).window_position(), 0);
        }
    }
    Machine m{pcsim::make_vesa()};
    bios(m, 0x4F02, 0x0101);
    EXPECT_EQ(bios(m, 0x4F05, 0x0000, 0, 7).ax, 0x004F);
    BiosRegs get = bios(m, 0x4F05, 0x0100);
    EXPECT_EQ(get.ax, 0x004F);
    EXPECT_EQ(get.dx, 7);
}

// ------------------------------------------------------------------ render

TEST(Render, BankedModesShow640x480ThroughTheDac) {
    for (const BankCase& c : BANK_CASES) {
        SCOPED_TRACE(c.adapter);
        auto m = pcsim::make_machine(c.adapter);
        c.set_mode(*m);
        m->out8(0x3C8, 0x07);
        for (uint8_t v : {0x3F, 0x00, 0x20}) m->out8(0x3C9, v);
        c.select(*m, 1);
        m->write8(0xA0180 + 5, 0x07);  // row 103, pixel 5
        c.select(*m, 4);
        m->write8(0xA0000 + 0xAD80 + 639, 0x0F);  // row 479, last pixel
        pcsim::Image image = m->adapter()->render();
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 480);
        EXPECT_EQ(image.pixel(5, 103), 0xFF0082u);
        EXPECT_EQ(image.pixel(4, 103), 0x000000u);
        EXPECT_EQ(image.pixel(639, 479), 0xFFFFFFu);  // default colour 15
    }
}

TEST(Render, VesaRowsLieBytesPerScanLineApart) {
    pcsim::VesaConfig config;
    config.bytes_per_scan_line = 1024;
    Machine m{pcsim::make_vesa(config)};
    bios(m, 0x4F02, 0x0101);
    m.write8(0xA0000 + 2 * 1024 + 5, 0x0F);
    pcsim::Image image = m.adapter()->render();
    EXPECT_EQ(image.pixel(5, 2), 0xFFFFFFu);
    EXPECT_EQ(image.pixel(5 + 1024 - 640, 1), 0x000000u);
}

}  // namespace
