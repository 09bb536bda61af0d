// The simulated CGA, Hercules and text-only monochrome cards: what their
// memory, ports and BIOS answer, and how their screens render.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pcsim/machine.h"
#include "selfpic/phases.h"
#include "selfpic/platform/sim/sim_runner.h"
#include "tools/picture_file.h"

namespace {

using pcsim::Machine;

uint16_t bios(Machine& m, uint16_t ax) {
    pcsim::BiosRegs r;
    r.ax = ax;
    m.video_bios(r);
    return r.ax;
}

constexpr uint32_t WHITE = 0xFFFFFF;

TEST(CgaCard, Mode06hRowsInterleaveAtB800AndRenderWhiteOnBlack) {
    auto m = pcsim::make_machine("cga");
    EXPECT_EQ(m->adapter()->current_mode(), 0x03);
    EXPECT_EQ(m->read16(0xB8000), 0x0720);  // the text screen at start
    EXPECT_EQ(bios(*m, 0x0F00), 0x5003);

    EXPECT_EQ(bios(*m, 0x0010), 0x0010);  // no EGA modes: nothing changes
    EXPECT_EQ(bios(*m, 0x0F00), 0x5003);
    bios(*m, 0x0006);
    EXPECT_EQ(bios(*m, 0x0F00), 0x5006);
    EXPECT_EQ(m->read16(0xB8000), 0x0000);  // cleared

    // Row y at (y >> 1) * 80 + (y & 1) * 2000h, bit 7 the leftmost pixel.
    m->write8(0xB8000 + 0x0000, 0x80);           // (0, 0)
    m->write8(0xB8000 + 0x2000 + 79, 0x01);      // (639, 1)
    m->write8(0xB8000 + 0x0050 + 1, 0x40);       // (9, 2)
    m->write8(0xB8000 + 0x3EF0, 0x80);           // (0, 199)
    pcsim::Image img = m->adapter()->render();
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 200);
    EXPECT_EQ(img.pixel(0, 0), WHITE);
    EXPECT_EQ(img.pixel(1, 0), 0u);
    EXPECT_EQ(img.pixel(639, 1), WHITE);
    EXPECT_EQ(img.pixel(9, 2), WHITE);
    EXPECT_EQ(img.pixel(0, 199), WHITE);
    EXPECT_EQ(img.pixel(0, 1), 0u);
    int lit = 0;
    for (size_t i = 0; i < img.rgb.size(); i += 3) lit += img.rgb[i] != 0;
    EXPECT_EQ(lit, 4);

    // 16 KB, seen again at BC000h; nothing at A0000h.
    EXPECT_EQ(m->read8(0xBC000), 0x80);
    m->write8(0xBFFFF, 0x5A);
    EXPECT_EQ(m->read8(0xBBFFF), 0x5A);
    m->write16(0xA0000, 0x00FF);
    EXPECT_EQ(m->read16(0xA0000), 0xFFFF);
    EXPECT_EQ(m->read8(0xB0000), 0xFF);
}

TEST(CgaCard, PortsAndBiosAnswers) {
    auto m = pcsim::make_machine("cga");
    EXPECT_EQ(bios(*m, 0x1B00), 0x1B00);  // no functionality/state call
    EXPECT_EQ(bios(*m, 0x1010), 0x1010);
    // The status port shows retrace now and then.
    bool retrace = false, display = false;
    for (int i = 0; i < 16; ++i) (m->in8(0x3DA) & 0x08 ? retrace : display) = true;
    EXPECT_TRUE(retrace && display);
    EXPECT_EQ(m->in8(0x3CC), 0xFF);  // no VGA registers
    EXPECT_EQ(m->in8(0x3BA), 0xFF);
    // CRT controller: a write-only register does not read back.
    m->out8(0x3D4, 0x33);
    m->out8(0x3D5, 0x0F);
    EXPECT_EQ(m->in8(0x3D5), 0x00);
    m->out8(0x3D4, 0x0E);
    m->out8(0x3D5, 0x12);
    EXPECT_EQ(m->in8(0x3D5), 0x12);
    // Mode 03h again: the text screen, blank in the rendering.
    bios(*m, 0x0006);
    m->write8(0xB8000, 0xFF);
    bios(*m, 0x0003);
    EXPECT_EQ(m->read16(0xB8000), 0x0720);
    EXPECT_EQ(m->adapter()->render().pixel(0, 0), 0u);
}

// The 6845 table of the 720x348 graphics screen: 45 character clocks of
// 16 pixels, 87 rows of 4 scan lines.
constexpr uint8_t HERCULES_720X348[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                          0x57, 0x57, 0x02, 0x03, 0x00, 0x00};

void load_crtc(Machine& m, uint16_t index_port, const uint8_t* table, int count = 12) {
    for (int i = 0; i < count; ++i) {
        m.out8(index_port, uint8_t(i));
        m.out8(uint16_t(index_port + 1), table[i]);
    }
}

// Switches the Hercules card to its graphics page as the program does.
void hercules_graphics(Machine& m, uint8_t config = 0x01, uint8_t mode_control = 0x0A) {
    m.out8(0x3BF, config);
    load_crtc(m, 0x3B4, HERCULES_720X348);
    m.out8(0x3B8, mode_control);
}

TEST(HerculesCard, GraphicsRowsInFourBanksRenderAt720x348) {
    auto m = pcsim::make_machine("hercules");
    EXPECT_EQ(m->read16(0xB0000), 0x0720);
    hercules_graphics(*m);
    for (uint32_t a = 0xB0000; a < 0xB8000; ++a) m->write8(a, 0);
    // Row y at (y >> 2) * 90 + (y & 3) * 2000h.
    m->write8(0xB0000, 0x80);                  // (0, 0)
    m->write8(0xB0000 + 0x6000 + 89, 0x01);    // (719, 3)
    m->write8(0xB0000 + 0x005A, 0x20);         // (2, 4)
    m->write8(0xB0000 + 0x7E3C, 0x80);         // (0, 347)
    pcsim::Image img = m->adapter()->render();
    ASSERT_EQ(img.width, 720);
    ASSERT_EQ(img.height, 348);
    EXPECT_EQ(img.pixel(0, 0), WHITE);
    EXPECT_EQ(img.pixel(719, 3), WHITE);
    EXPECT_EQ(img.pixel(2, 4), WHITE);
    EXPECT_EQ(img.pixel(0, 347), WHITE);
    EXPECT_EQ(img.pixel(0, 1), 0u);
    EXPECT_EQ(img.pixel(1, 0), 0u);

    // Video off, or graphics not allowed by the configuration: no picture.
    m->out8(0x3B8, 0x02);
    EXPECT_EQ(m->adapter()->render().pixel(0, 0), 0u);
    hercules_graphics(*m, 0x00, 0x0A);
    EXPECT_EQ(m->adapter()->render().height, 350);
    EXPECT_EQ(m->adapter()->render().pixel(0, 0), 0u);
}

// The pixels of `img` that are lit.
std::vector<std::pair<int, int>> lit_pixels(const pcsim::Image& img) {
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.pixel(x, y) != 0) lit.push_back({x, y});
    return lit;
}

// The screen is what the 6845 scans: one lit byte in the second bank (row
// scan line 1) at memory address 45 on the Hercules card (40 on the CGA)
// shows where the registers put it, and a table that displays nothing
// shows nothing.
TEST(Crtc6845Screen, GeometryAndAddressesFollowTheRegisters) {
    struct Case {
        const char* what;
        const char* card;
        std::vector<std::pair<uint8_t, uint8_t>> changes;  // register, value
        int width, height;
        std::vector<std::pair<int, int>> lit;
    };
    const Case cases[] = {
        {"usual table", "hercules", {}, 720, 348, {{8, 5}}},
        {"40 character clocks", "hercules", {{1, 0x28}}, 640, 348, {{88, 5}}},
        {"2 scan lines per row", "hercules", {{9, 0x01}}, 720, 174, {{8, 3}}},
        {"start address 1", "hercules", {{13, 0x01}}, 720, 348, {{712, 1}}},
        {"vertical total of 16 rows", "hercules", {{4, 0x0F}}, 720, 64, {{8, 5}}},
        {"horizontal total of 33 clocks", "hercules", {{0, 0x20}}, 528, 348, {{8, 5}}},
        {"all registers 0", "hercules",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}},
         720, 348, {}},
        {"mode 06h table", "cga", {}, 640, 200, {{8, 3}}},
        // 100 rows of 80 pass the 12-bit memory address: it wraps, and
        // the byte is scanned again further down.
        {"80 character clocks, total 57", "cga", {{1, 0x50}}, 912, 200, {{648, 1}, {904, 103}}},
        {"all registers 0", "cga",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}},
         640, 200, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + ": " + c.what);
        auto m = pcsim::make_machine(c.card);
        const bool hercules = std::string(c.card) == "hercules";
        const uint16_t index_port = hercules ? 0x3B4 : 0x3D4;
        const uint32_t base = hercules ? 0xB0000 : 0xB8000;
        if (hercules)
            hercules_graphics(*m);
        else
            bios(*m, 0x0006);
        for (uint32_t a = base; a < base + 0x4000; ++a) m->write8(a, 0);
        m->write8(base + 0x2000 + 2 * (hercules ? 45 : 40) + 1, 0x80);
        for (const auto& r : c.changes) {
            m->out8(index_port, r.first);
            m->out8(uint16_t(index_port + 1), r.second);
        }
        pcsim::Image img = m->adapter()->render();
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
        EXPECT_EQ(lit_pixels(img), c.lit);
    }
}

// The program's own Hercules sequence with its table gives the 720x348
// screen; the same sequence with a zeroed table shows no picture.
TEST(Crtc6845Screen, ProgramsHerculesSequenceNeedsItsTable) {
    static const uint8_t ZEROS[12] = {};
    const std::vector<uint8_t> file = selfpic::tools::make_picture_file(
        selfpic::tools::blank_program_image(), selfpic::tools::Picture{});
    for (const uint8_t* table : {selfpic::HERCULES_GRAPHICS_CRTC, ZEROS}) {
        auto m = pcsim::make_machine("hercules");
        ASSERT_TRUE(selfpic::sim::prepare(*m, file, ""));
        m->run([table] {
            selfpic::platform::port_out_byte(0x3BF, 0x01);
            selfpic::program_hercules_crtc(0x02, table, 0x0000, 0x4000);
        }, 0);
        ASSERT_EQ(m->fault(), "");
        m->write8(0xB0000 + 0x6000 + 89, 0x01);  // (719, 3) on the usual screen
        std::vector<std::pair<int, int>> expected;
        if (table != ZEROS) expected.push_back({719, 3});
        EXPECT_EQ(lit_pixels(m->adapter()->render()), expected);
    }
}

// The 6845's registers keep the bits the chip has; only the cursor and
// light pen registers read back, and the light pen ignores writes.
TEST(Crtc6845Screen, RegistersReadBackAsTheChipHoldsThem) {
    for (const char* card : {"cga", "hercules", "none"}) {
        SCOPED_TRACE(card);
        auto m = pcsim::make_machine(card);
        const uint16_t index = std::string(card) == "cga" ? 0x3D4 : 0x3B4;
        const struct {
            uint8_t reg, written, read;
        } regs[] = {{0x01, 0x50, 0x00}, {0x0E, 0xFF, 0x3F}, {0x0F, 0xA5, 0xA5}, {0x10, 0x12, 0x00}};
        for (const auto& r : regs) {
            m->out8(index, r.reg);
            EXPECT_EQ(m->in8(index), r.reg);
            m->out8(uint16_t(index + 1), r.written);
            EXPECT_EQ(m->in8(uint16_t(index + 1)), r.read) << int(r.reg);
        }
    }
}

TEST(HerculesCard, SecondPageOnlyWhenConfigured) {
    auto m = pcsim::make_machine("hercules");
    m->write8(0xB8000, 0x11);
    EXPECT_EQ(m->read8(0xB8000), 0xFF);
    EXPECT_EQ(m->read8(0xA0000), 0xFF);
    m->out8(0x3BF, 0x03);
    load_crtc(*m, 0x3B4, HERCULES_720X348);
    m->write8(0xB8000, 0x11);
    EXPECT_EQ(m->read8(0xB8000), 0x11);
    EXPECT_EQ(m->read8(0xB0000), 0x20);  // a page of its own
    // With mode control bit 7 the second page is on screen.
    m->out8(0x3B8, 0x8A);
    EXPECT_EQ(m->adapter()->render().pixel(3, 0), WHITE);  // 11h: pixels 3 and 7
    EXPECT_EQ(m->adapter()->render().pixel(0, 0), 0u);
    m->out8(0x3BF, 0x01);
    EXPECT_EQ(m->read8(0xB8000), 0xFF);
}

// Configuration bit 0 gates the write of the graphics bit: written while
// it is clear, bit 1 is lost, and setting the configuration afterwards
// does not bring graphics back until mode control is written again.
struct HerculesGraphicsCase {
    const char* what;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    bool graphics;
};

TEST(HerculesCard, GraphicsBitIsIgnoredWithoutConfigurationBit0) {
    const HerculesGraphicsCase cases[] = {
        {"allowed", {{0x3BF, 0x01}, {0x3B8, 0x0A}}, true},
        {"not allowed", {{0x3BF, 0x00}, {0x3B8, 0x0A}}, false},
        {"second page only", {{0x3BF, 0x02}, {0x3B8, 0x0A}}, false},
        {"allowed after the write", {{0x3BF, 0x00}, {0x3B8, 0x0A}, {0x3BF, 0x01}}, false},
        {"written again once allowed", {{0x3BF, 0x00}, {0x3B8, 0x0A}, {0x3BF, 0x03}, {0x3B8, 0x0A}}, true},
    };
    for (const HerculesGraphicsCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = pcsim::make_machine("hercules");
        for (uint32_t a = 0xB0000; a < 0xB8000; ++a) m->write8(a, 0);
        m->write8(0xB0000, 0x80);
        load_crtc(*m, 0x3B4, HERCULES_720X348);
        for (const auto& w : c.writes) m->out8(w.first, w.second);
        pcsim::Image img = m->adapter()->render();
        EXPECT_EQ(img.height, c.graphics ? 348 : 350);
        EXPECT_EQ(img.pixel(0, 0), c.graphics ? WHITE : 0u);
    }
    // Configuration bit 1 clear: B8000h stays unmapped, graphics or not.
    auto m = pcsim::make_machine("hercules");
    hercules_graphics(*m);
    m->write8(0xB8000, 0x11);
    EXPECT_EQ(m->read8(0xB8000), 0xFF);
}

TEST(HerculesCard, BiosKnowsMode07hOnlyAndStatusBit7Toggles) {
    auto m = pcsim::make_machine("hercules");
    EXPECT_EQ(bios(*m, 0x0F00), 0x5007);
    EXPECT_EQ(bios(*m, 0x1B00), 0x1B00);
    hercules_graphics(*m);
    m->write8(0xB0000, 0xAA);
    m->write8(0xB4000, 0xAA);
    bios(*m, 0x0006);  // any mode: 07h, the text page cleared
    EXPECT_EQ(bios(*m, 0x0F00), 0x5007);
    EXPECT_EQ(m->read16(0xB0000), 0x0720);
    EXPECT_EQ(m->read8(0xB4000), 0xAA);
    EXPECT_EQ(m->adapter()->render().height, 350);  // back in text mode

    int set = 0;
    for (int i = 0; i < 12; ++i) set += (m->in8(0x3BA) & 0x80) != 0;
    EXPECT_GT(set, 0);
    EXPECT_LT(set, 12);
}

TEST(NoGraphicsCard, AnswersAsATextOnlyMonochromeCard) {
    auto m = pcsim::make_machine("none");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->adapter()->name(), "none");
    EXPECT_EQ(bios(*m, 0x0F00), 0x5007);
    EXPECT_EQ(bios(*m, 0x1B00), 0x1B00);
    bios(*m, 0x0006);
    EXPECT_EQ(bios(*m, 0x0F00), 0x5007);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(m->in8(0x3BA) & 0x80, 0);
    m->write16(0xA0000, 0xFF00);
    EXPECT_EQ(m->read16(0xA0000), 0xFFFF);
    m->write8(0xB1000, 0x00);
    EXPECT_EQ(m->read8(0xB1000), 0xFF);  // nothing above the 4 KB text page
    EXPECT_EQ(m->read8(0xB8000), 0xFF);
    m->write8(0xB0FFF, 0x12);
    EXPECT_EQ(m->read8(0xB0FFF), 0x12);
    EXPECT_EQ(pcsim::make_machine("no such card"), nullptr);
}

// Detection, started in each card's start mode, finds what the card is.
TEST(CardsUnderDetection, CgaHerculesAndTheTextOnlyCard) {
    selfpic::tools::Picture p;
    p.width = 8;
    p.height = 1;
    p.bytes_per_row = 1;
    p.bits_per_pixel = 1;
    p.encoding = 0;
    p.rows = {0xF0};
    const std::vector<uint8_t> file =
        selfpic::tools::make_picture_file(selfpic::tools::blank_program_image(), p);
    const struct {
        const char* card;
        selfpic::DisplayType expected;
    } cases[] = {
        {"cga", selfpic::DISPLAY_CGA},
        {"hercules", selfpic::DISPLAY_HERCULES},
        {"none", selfpic::DISPLAY_NONE},
    };
    for (const auto& c : cases) {
        auto m = pcsim::make_machine(c.card);
        ASSERT_TRUE(selfpic::sim::prepare(*m, file, ""));
        m->run([] { selfpic::detect_adapter(); }, 200);
        EXPECT_EQ(m->fault(), "") << c.card;
        EXPECT_EQ(selfpic::state.display, c.expected) << c.card;
    }
}

}  // namespace
