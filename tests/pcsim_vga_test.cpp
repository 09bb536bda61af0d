// The EGA and VGA models of the simulated PC: planar memory through the
// map mask, the memory map per mode, the register files and their
// readability, the status port's retrace, the DAC and the BIOS functions,
// and the rendering of each graphics mode.
#include <gtest/gtest.h>

#include "pcsim/adapters/ega.h"
#include "pcsim/adapters/vga.h"
#include "pcsim/machine.h"
#include "pcsim_bios.h"

namespace {

using pcsim::BiosRegs;
using pcsim::Ega;
using pcsim::Machine;
using pcsim::Vga;

using pcsim::test::bios;

uint8_t indexed_read(Machine& m, uint16_t port, uint8_t index) {
    m.out8(port, index);
    return m.in8(port + 1);
}

struct EgaMachine : ::testing::Test {
    Machine m{pcsim::make_ega(0x10)};
    Ega& ega = *static_cast<Ega*>(m.adapter());
};

struct VgaMachine : ::testing::Test {
    Machine m{pcsim::make_vga()};
    Vga& vga = *static_cast<Vga*>(m.adapter());
};

// ------------------------------------------------------------------ EGA

TEST_F(EgaMachine, MapMaskStoresTheByteInEveryEnabledPlane) {
    EXPECT_EQ(ega.map_mask(), 0x0F);
    m.write8(0xA0000 + 0x10, 0x11);  // all four planes
    m.out16(0x3C4, 0x0502);          // planes 0 and 2
    m.write8(0xA0000 + 0x10, 0xA5);
    EXPECT_EQ(ega.map_mask(), 0x05);
    EXPECT_EQ(ega.plane(0)[0x10], 0xA5);
    EXPECT_EQ(ega.plane(1)[0x10], 0x11);
    EXPECT_EQ(ega.plane(2)[0x10], 0xA5);
    EXPECT_EQ(ega.plane(3)[0x10], 0x11);
    // Reads come from the plane that read map select names.
    for (int p = 0; p < 4; ++p) {
        m.out16(0x3CE, uint16_t((p << 8) | 0x04));
        EXPECT_EQ(m.read8(0xA0010), p % 2 ? 0x11 : 0xA5) << "plane " << p;
    }
}

TEST_F(EgaMachine, BitMaskKeepsTheLatchedBits) {
    m.write8(0xA0000, 0xF0);
    (void)m.read8(0xA0000);  // loads the latches
    m.out16(0x3CE, 0x0F08);  // only the low four bits from the CPU
    m.write8(0xA0000, 0x05);
    EXPECT_EQ(ega.plane(1)[0], 0xF5);
}

TEST(EgaModes, TextModeLeavesA000UnmappedAndMode10hMapsIt) {
    Machine m{pcsim::make_ega()};
    EXPECT_EQ(m.adapter()->current_mode(), 0x03);
    m.write8(0xA0000, 0x00);
    EXPECT_EQ(m.read8(0xA0000), 0xFF);  // no memory there in text mode
    m.write8(0xB8000, 0x41);
    EXPECT_EQ(m.read8(0xB8000), 0x41);

    bios(m, 0x0010);
    EXPECT_EQ(m.adapter()->current_mode(), 0x10);
    EXPECT_EQ(m.read8(0xB8000), 0xFF);
    m.write8(0xAFFFF, 0x5A);
    EXPECT_EQ(m.read8(0xAFFFF), 0x5A);
    EXPECT_EQ(bios(m, 0x0F00).ax & 0xFF, 0x10);
}

TEST(EgaModes, ModeSetClearsMemoryUnlessBit7AndRefusesVgaModes) {
    Machine m{pcsim::make_ega(0x10)};
    m.write8(0xA0100, 0x77);
    bios(m, 0x0090);  // mode 10h, keep memory
    EXPECT_EQ(m.read8(0xA0100), 0x77);
    bios(m, 0x0010);
    EXPECT_EQ(m.read8(0xA0100), 0x00);
    for (uint8_t mode : {0x12, 0x13, 0x5F}) {
        bios(m, mode);
        EXPECT_EQ(m.adapter()->current_mode(), 0x10) << int(mode);
    }
}

TEST_F(EgaMachine, RegistersAreWriteOnlyAndThereIsNoStateFunction) {
    EXPECT_EQ(indexed_read(m, 0x3C4, 0x02), 0xFF);
    EXPECT_EQ(indexed_read(m, 0x3C4, 0x0B), 0xFF);
    EXPECT_EQ(indexed_read(m, 0x3CE, 0x06), 0xFF);
    EXPECT_EQ(m.in8(0x3CC), 0xFF);
    uint8_t buffer[64] = {};
    EXPECT_EQ(bios(m, 0x1B00, 0, 0, 0, buffer).ax, 0x1B00);
    EXPECT_EQ(bios(m, 0x4F00, 0, 0, 0, buffer).ax, 0x4F00);
}

TEST(EgaVgaBios, EgaInformationOnlyFromAnEgaOrVgaBios) {
    // Function 12h, BL=10h: BH colour (0), BL the memory size (3: 256 KB);
    // the other BIOSes leave BX as it was.  Other BL values are not known.
    struct Case { const char* card; uint16_t bx; } cases[] = {
        {"ega", 0x0003}, {"ega-10h", 0x0003}, {"vga", 0x0003},
        {"cga", 0x0010}, {"hercules", 0x0010}, {"none", 0x0010},
    };
    for (const auto& c : cases) {
        auto m = pcsim::make_machine(c.card);
        EXPECT_EQ(bios(*m, 0x1200, 0x0010).bx, c.bx) << c.card;
        EXPECT_EQ(bios(*m, 0x1200, 0x0020).bx, 0x0020) << c.card;
    }
}

TEST_F(EgaMachine, Mode10hDefaultPaletteAndFunction1000h) {
    const uint8_t expected[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ega.palette_register(i), expected[i]) << i;
    bios(m, 0x1000, 0x2E05);
    EXPECT_EQ(ega.palette_register(5), 0x2E);
    EXPECT_FALSE(ega.attribute_flip_flop());
}

TEST_F(EgaMachine, RendersMode10hThroughThePaletteRegisters) {
    bios(m, 0x1000, 0x2E01);  // register 1 := 2Eh: red 3, green 2, blue 1
    m.out16(0x3C4, 0x0102);   // plane 0 only: pixel value 1
    m.write8(0xA0000, 0x80);
    m.out16(0x3C4, 0x0F02);
    m.write8(0xA0000 + 80 * 349 + 79, 0x01);  // value 15 at the last pixel
    pcsim::Image image = m.adapter()->render();
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 350);
    EXPECT_EQ(image.pixel(0, 0), 0xFFAA55u);
    EXPECT_EQ(image.pixel(1, 0), 0x000000u);
    EXPECT_EQ(image.pixel(639, 349), 0xFFFFFFu);  // 3Fh
}

// ------------------------------------------------------------------ both

TEST(EgaVgaStatus, RetraceForFourReadsOfEveryThirtyTwoAndFlipFlopReset) {
    for (auto make : {+[] { return pcsim::make_ega(); }, +[] { return pcsim::make_vga(); }}) {
        Machine m{make()};
        std::string seen;
        for (int i = 0; i < 64; ++i) seen += (m.in8(0x3DA) & 0x08) ? '1' : '0';
        const std::string period = std::string(28, '0') + "1111";
        EXPECT_EQ(seen, period + period);
        EXPECT_EQ(m.in8(0x3BA), 0xFF);  // colour adapter: no mono status port

        auto* ega = static_cast<Ega*>(m.adapter());
        m.out8(0x3C0, 0x31);
        EXPECT_TRUE(ega->attribute_flip_flop());
        m.in8(0x3DA);
        EXPECT_FALSE(ega->attribute_flip_flop());
    }
}

// ------------------------------------------------------------------ VGA

TEST_F(VgaMachine, AnswersThePlainVgaProbes) {
    uint8_t buffer[64] = {};
    BiosRegs r = bios(m, 0x1B00, 0, 0, 0, buffer);
    EXPECT_EQ(r.ax & 0xFF, 0x1B);
    EXPECT_EQ(buffer[4], 0x03);  // current mode in the state table
    EXPECT_EQ(m.in8(0x3CC) & 0x01, 0x01);
    EXPECT_EQ(indexed_read(m, 0x3C4, 0x02), 0x03);  // text mode map mask
    EXPECT_EQ(indexed_read(m, 0x3C4, 0x0B), 0x00);
    m.out8(0x3DE, 0x1A);
    EXPECT_EQ(m.in8(0x3DE), 0xFF);
    // Attribute 16h and CRTC 33h keep their value whatever is written.
    m.in8(0x3DA);
    m.out8(0x3C0, 0x36);
    const uint8_t attr16 = m.in8(0x3C1);
    m.out8(0x3C0, attr16 ^ 0x10);
    m.in8(0x3DA);
    m.out8(0x3C0, 0x36);
    EXPECT_EQ(m.in8(0x3C1), attr16);
    m.out8(0x3D4, 0x33);
    const uint8_t crtc33 = m.in8(0x3D5);
    m.out8(0x3D5, crtc33 ^ 0x0F);
    EXPECT_EQ(m.in8(0x3D5), crtc33);
    // No VESA BIOS, no chipset signature.
    uint8_t info[262] = {};
    EXPECT_EQ(bios(m, 0x4F00, 0, 0, 0, info).ax, 0x4F00);
    EXPECT_NE(m.read8(0xC007D), 'V');
    EXPECT_NE(m.read8(0xC0031), '7');
    // Chipset modes are not offered.
    bios(m, 0x005F);
    EXPECT_EQ(m.adapter()->current_mode(), 0x03);
}

TEST_F(VgaMachine, Mode13hIsLinearAtA000WithTheDefaultColours) {
    bios(m, 0x0013);
    for (uint32_t o = 0; o < 64000; o += 997) m.write8(0xA0000 + o, uint8_t(o * 7));
    for (uint32_t o = 0; o < 64000; o += 997) {
        EXPECT_EQ(m.read8(0xA0000 + o), uint8_t(o * 7)) << o;
        EXPECT_EQ(vga.chained_byte(o), uint8_t(o * 7)) << o;
    }
    m.write8(0xA0001, 0x99);
    EXPECT_EQ(m.read8(0xA0000), 0x00);  // neighbours stay apart
    EXPECT_EQ(m.read8(0xA0001), 0x99);
    // The BIOS's default colours, not black.
    EXPECT_EQ(vga.dac(1, 2), 42);
    EXPECT_EQ(vga.dac(15, 0), 63);
    EXPECT_EQ(vga.dac(31, 1), 63);
    EXPECT_EQ(vga.dac(32, 2), 63);
    EXPECT_EQ(vga.pel_mask(), 0xFF);
}

TEST_F(VgaMachine, DacPortsAutoIncrementAfterBlueAndReadBack) {
    m.out8(0x3C8, 0xFE);
    const uint8_t values[6] = {1, 2, 3, 0x7F, 5, 6};  // 6-bit components
    for (uint8_t v : values) m.out8(0x3C9, v);
    EXPECT_EQ(vga.dac(0xFE, 0), 1);
    EXPECT_EQ(vga.dac(0xFE, 2), 3);
    EXPECT_EQ(vga.dac(0xFF, 0), 0x3F);
    EXPECT_EQ(vga.dac(0xFF, 2), 6);
    EXPECT_EQ(m.in8(0x3C8), 0x00);  // wrapped past 255
    m.out8(0x3C7, 0xFF);
    EXPECT_EQ(m.in8(0x3C9), 0x3F);
    EXPECT_EQ(m.in8(0x3C9), 5);
    EXPECT_EQ(m.in8(0x3C9), 6);

    bios(m, 0x1010, 0x0007, 0x2A15, 0x3F00);  // red 3Fh, green 2Ah, blue 15h
    EXPECT_EQ(vga.dac(7, 0), 0x3F);
    EXPECT_EQ(vga.dac(7, 1), 0x2A);
    EXPECT_EQ(vga.dac(7, 2), 0x15);
}

TEST_F(VgaMachine, Mode12hRendersThroughPaletteRegistersAndDac) {
    bios(m, 0x0012);
    EXPECT_EQ(vga.palette_register(6), 0x14);
    EXPECT_EQ(vga.dac(0x14, 0), 42);  // the 64 EGA colours in DAC 0-63
    EXPECT_EQ(vga.dac(0x14, 1), 21);
    m.out16(0x3C4, 0x0602);  // planes 1 and 2: pixel value 6
    m.write8(0xA0000 + 80 * 479, 0x80);
    pcsim::Image image = m.adapter()->render();
    ASSERT_EQ(image.height, 480);
    EXPECT_EQ(image.pixel(0, 479), 0xAA5500u);

    bios(m, 0x1000, 0x0906);                  // register 6 := 9
    bios(m, 0x1010, 0x0009, 0x0010, 0x3F00);  // DAC 9 := (3Fh, 00h, 10h)
    EXPECT_EQ(m.adapter()->render().pixel(0, 479), 0xFF0041u);
}

TEST_F(VgaMachine, Mode13hRendersThroughTheDacAndPelMask) {
    bios(m, 0x0013);
    m.write8(0xA0000 + 320 * 199 + 319, 0xC3);
    m.out8(0x3C8, 0xC3);
    for (uint8_t v : {0x3F, 0x20, 0x01}) m.out8(0x3C9, v);
    pcsim::Image image = m.adapter()->render();
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    EXPECT_EQ(image.pixel(319, 199), 0xFF8204u);
    m.out8(0x3C6, 0x0F);  // PEL mask: C3h shows entry 03h
    const uint32_t entry3 = (uint32_t(vga.dac(3, 0)) << 2 | vga.dac(3, 0) >> 4) << 16;
    EXPECT_EQ(m.adapter()->render().pixel(319, 199) & 0xFF0000u, entry3);
}

TEST_F(VgaMachine, Mode06hUsesTheCgaLayoutAtB800) {
    bios(m, 0x0006);
    m.write8(0xA0000, 0x12);
    EXPECT_EQ(m.read8(0xA0000), 0xFF);
    m.write8(0xB8000 + 0x2000 + 80 * 99 + 1, 0x01);  // row 199, pixel 15
    pcsim::Image image = m.adapter()->render();
    ASSERT_EQ(image.height, 200);
    EXPECT_EQ(image.pixel(15, 199), 0xFFFFFFu);
    EXPECT_EQ(image.pixel(14, 199), 0x000000u);
    EXPECT_EQ(image.pixel(15, 198), 0x000000u);
}

TEST_F(VgaMachine, PaletteAddressSourceBlanksTheScreenAndGuardsThePalette) {
    bios(m, 0x0013);
    m.write8(0xA0000, 0x0F);  // white by default
    EXPECT_EQ(m.adapter()->render().pixel(0, 0), 0xFFFFFFu);
    m.in8(0x3DA);
    m.out8(0x3C0, 0x01);  // index 1, palette address source clear
    m.out8(0x3C0, 0x3F);
    EXPECT_EQ(vga.palette_register(1), 0x3F);
    EXPECT_EQ(m.adapter()->render().pixel(0, 0), 0x000000u);
    m.out8(0x3C0, 0x21);  // index 1 with the screen on: palette locked
    m.out8(0x3C0, 0x05);
    EXPECT_EQ(vga.palette_register(1), 0x3F);
    EXPECT_EQ(m.in8(0x3C1), 0x3F);
    EXPECT_EQ(m.adapter()->render().pixel(0, 0), 0xFFFFFFu);
}

}  // namespace
