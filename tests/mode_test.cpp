// The mode set-up: refusals before any change, the mode-set sequences of
// each display, the row tables, the VESA table and window shift, and the
// Hercules CRT controller programming.
#include <gtest/gtest.h>

#include "fake_adapter.h"
#include "test_support.h"

namespace {

using namespace selfpic;

std::vector<uint8_t> file_with_bits(int16_t bits) {
    return test::picture_file(test::raw_picture(8, 1, 8, bits, 0, std::vector<uint8_t>(8, 0)));
}

struct ModeResult {
    bool ok = false;
    ScreenGeometry screen{};
    RowTable table{};
    BankState bank{};
};

ModeResult set_mode(pcsim::Machine& m, DisplayType display, int16_t bits, const char* tail = "") {
    ModeResult r;
    test::run_phase(m, file_with_bits(bits), [&] {
        state.display = display;
        r.ok = set_display_mode(display);
        r.screen = state.screen;
        r.table = state.row_table;
        r.bank = state.bank;
    }, tail);
    return r;
}

TEST(Mode, RefusalsChangeNothing) {
    struct Case { DisplayType display; int16_t bits; } cases[] = {
        {DISPLAY_CGA, 2}, {DISPLAY_CGA, 8}, {DISPLAY_CGA, 0}, {DISPLAY_HERCULES, 8},
        {DISPLAY_HERCULES, 0}, {DISPLAY_EGA, 5}, {DISPLAY_EGA, 8}, {2, 8}, {0x100, 8},
        {DISPLAY_NONE, 8},
    };
    for (const auto& c : cases) {
        auto m = test::machine("vga");
        ModeResult r = set_mode(*m, c.display, c.bits);
        EXPECT_FALSE(r.ok) << c.display << " " << c.bits;
        EXPECT_EQ(pcsim::lines(m->trace()), std::vector<std::string>{}) << c.display;
        EXPECT_EQ(r.screen.rows, 0);
        EXPECT_EQ(r.table.offset[1], 0);
        EXPECT_EQ(r.bank.current_bank, 0xFFFF);
    }
}

TEST(Mode, VesaRefusedWhenBiosDoesNotAnswer) {
    for (uint16_t status : {0x014F, 0x004E}) {
        test::FakeAdapter* fake;
        auto m = test::fake_machine(fake);
        fake->vbe_status = status;
        ModeResult r = set_mode(*m, DISPLAY_VESA, 8);
        EXPECT_FALSE(r.ok);
        auto trace = pcsim::lines(m->trace());
        ASSERT_EQ(trace.size(), 1u);
        EXPECT_EQ(trace[0].substr(0, 14), "int 10 ax=4F00");
        EXPECT_EQ(r.screen.rows, 0);
    }
    auto m = test::machine("vga");  // no VESA BIOS at all
    EXPECT_FALSE(set_mode(*m, DISPLAY_VESA, 8).ok);
}

struct UnbankedCase {
    const char* adapter;
    DisplayType display;
    int16_t bits;
    const char* mode_call;
    ScreenGeometry geometry;
    std::vector<std::pair<int, uint16_t>> rows;  // row, offset
    size_t palette_register_calls, dac_register_calls, dac_port_entries;
};

TEST(Mode, UnbankedModes) {
    const UnbankedCase cases[] = {
        {"cga", DISPLAY_CGA, 1, "int 10 ax=0006", {640, 200, 80, 0xB800},
         {{0, 0x0000}, {1, 0x2000}, {2, 0x0050}, {3, 0x2050}, {199, 0x3EF0}}, 0, 0, 0},
        {"ega", DISPLAY_EGA, 4, "int 10 ax=0010", {640, 350, 80, 0xA000},
         {{0, 0}, {1, 80}, {349, 349 * 80}}, 16, 0, 0},
        {"ega", DISPLAY_EGA, 0, "int 10 ax=0010", {640, 350, 80, 0xA000}, {{2, 160}}, 16, 0, 0},
        {"ega", DISPLAY_EGA, 1, "int 10 ax=0010", {640, 350, 80, 0xA000}, {{2, 160}}, 0, 0, 0},
        {"vga", DISPLAY_VGA, 1, "int 10 ax=0012", {640, 480, 80, 0xA000},
         {{0, 0}, {479, 479 * 80}}, 0, 0, 0},
        {"vga", DISPLAY_VGA, 3, "int 10 ax=0012", {640, 480, 80, 0xA000}, {{479, 479 * 80}}, 16,
         16, 0},
        {"vga", DISPLAY_VGA, 8, "int 10 ax=0013", {320, 200, 320, 0xA000},
         {{0, 0}, {1, 320}, {199, 199 * 320}}, 0, 0, 256},
        {"vga", DISPLAY_VGA, 5, "int 10 ax=0013", {320, 200, 320, 0xA000}, {{1, 320}}, 0, 0, 256},
    };
    for (const auto& c : cases) {
        auto m = test::machine(c.adapter);
        ModeResult r = set_mode(*m, c.display, c.bits);
        SCOPED_TRACE(std::string(c.adapter) + " bits " + std::to_string(c.bits));
        ASSERT_TRUE(r.ok);
        auto calls = pcsim::lines(m->trace(), {"int 10"});
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].substr(0, 14), c.mode_call);
        EXPECT_EQ(test::count_lines(calls, "int 10 ax=00"), 1u);
        EXPECT_EQ(test::count_lines(calls, "int 10 ax=1000"), c.palette_register_calls);
        EXPECT_EQ(test::count_lines(calls, "int 10 ax=1010"), c.dac_register_calls);
        EXPECT_EQ(test::count_lines(pcsim::lines(m->trace()), "out 3C8"), c.dac_port_entries);
        EXPECT_EQ(r.screen.width, c.geometry.width);
        EXPECT_EQ(r.screen.rows, c.geometry.rows);
        EXPECT_EQ(r.screen.bytes_per_row, c.geometry.bytes_per_row);
        EXPECT_EQ(r.screen.video_segment, c.geometry.video_segment);
        for (auto [row, offset] : c.rows) EXPECT_EQ(r.table.offset[row], offset) << "row " << row;
        // Rows the mode does not have keep their earlier (zero) entries.
        if (c.geometry.rows < 480) {
            EXPECT_EQ(r.table.offset[c.geometry.rows], 0);
        }
    }
}

TEST(Mode, HerculesPortSequenceAndRows) {
    auto m = test::machine("hercules");
    // Something in the graphics page that the fill must clear.
    for (uint32_t a = 0xB0000; a < 0xB8000; a += 0x1001) m->write8(a, 0x5A);
    ModeResult r = set_mode(*m, DISPLAY_HERCULES, 1);
    ASSERT_TRUE(r.ok);
    std::vector<std::string> expect = {"out 3BF 01", "out 3B8 02", "cli"};
    const uint8_t values[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
    char line[32];
    for (int i = 0; i < 12; ++i) {
        snprintf(line, sizeof line, "out 3B4 %02X", i);
        expect.push_back(line);
        snprintf(line, sizeof line, "out 3B5 %02X", values[i]);
        expect.push_back(line);
    }
    expect.push_back("out 3B8 0A");
    expect.push_back("sti");
    EXPECT_EQ(pcsim::lines(m->trace()), expect) << "no BIOS call, ports only";
    for (uint32_t a = 0xB0000; a < 0xB8000; ++a) ASSERT_EQ(m->read8(a), 0) << std::hex << a;
    EXPECT_EQ(r.screen.width, 720);
    EXPECT_EQ(r.screen.rows, 348);
    EXPECT_EQ(r.screen.bytes_per_row, 90);
    EXPECT_EQ(r.screen.video_segment, 0xB000);
    const std::pair<int, uint16_t> rows[] = {{0, 0},      {1, 0x2000}, {2, 0x4000},
                                             {3, 0x6000}, {4, 0x005A}, {347, 0x7E3C}};
    for (auto [row, offset] : rows) EXPECT_EQ(r.table.offset[row], offset) << "row " << row;
}

TEST(Mode, HerculesCrtcWithZeroFillWritesNoMemory) {
    auto m = test::machine("hercules");
    m->write8(0xB0000, 0x77);
    test::run_phase(*m, file_with_bits(1), [] {
        program_hercules_crtc(0x20, HERCULES_TEXT_CRTC, 0x0720, 0);
    });
    auto trace = pcsim::lines(m->trace());
    ASSERT_EQ(trace.size(), 28u);
    EXPECT_EQ(trace.front(), "out 3B8 20");
    EXPECT_EQ(trace[26], "out 3B8 28");
    EXPECT_EQ(trace.back(), "sti");
    EXPECT_EQ(m->read8(0xB0000), 0x77);
}

void expect_chipset_table(const RowTable& t, uint8_t flag) {
    for (int y = 0; y < 480; ++y) {
        const uint32_t p = uint32_t(y) * 640;
        ASSERT_EQ(t.banked[y].offset, uint16_t(p)) << "row " << y;
        ASSERT_EQ(t.banked[y].bank, uint8_t(p >> 16)) << "row " << y;
        const bool straddles = y == 102 || y == 204 || y == 307 || y == 409;
        ASSERT_EQ(t.banked[y].straddle, straddles ? flag : 0) << "row " << y;
    }
    EXPECT_EQ(t.banked[103].offset, 0x0180);
    EXPECT_EQ(t.banked[103].bank, 1);
    EXPECT_EQ(t.banked[205].offset, 0x0080);
    EXPECT_EQ(t.banked[308].offset, 0x0200);
    EXPECT_EQ(t.banked[410].offset, 0x0100);
    EXPECT_EQ(t.banked[479].offset, 0xAD80);
    EXPECT_EQ(t.banked[479].bank, 4);
}

TEST(Mode, ChipsetModes) {
    const DisplayType chipsets[] = {DISPLAY_PARADISE, DISPLAY_ATI, DISPLAY_TRIDENT, DISPLAY_TSENG,
                                    DISPLAY_OAK};
    for (DisplayType d : chipsets) {
        test::FakeAdapter* fake;
        auto m = test::fake_machine(fake);
        // The ROM word names the ATI port only once the mode is set.
        pcsim::Machine* machine = m.get();
        fake->on_mode_set = [machine](uint8_t) {
            std::vector<uint8_t> rom(0x800, 0);
            rom[0x10] = 0xCE;
            rom[0x11] = 0x01;
            machine->map_rom(0xC0000, rom);
        };
        ModeResult r = set_mode(*m, d, 8);
        SCOPED_TRACE(d);
        ASSERT_TRUE(r.ok);
        auto trace = pcsim::lines(m->trace());
        char call[32];
        snprintf(call, sizeof call, "int 10 ax=00%02X", d);
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace[0].substr(0, 14), call);
        EXPECT_EQ(test::count_lines(trace, "out 3C8"), 256u);
        EXPECT_EQ(r.screen.width, 640);
        EXPECT_EQ(r.screen.rows, 480);
        EXPECT_EQ(r.screen.bytes_per_row, 640);
        EXPECT_EQ(r.screen.video_segment, 0xA000);
        EXPECT_EQ(r.bank.current_bank, 0xFFFF);
        EXPECT_EQ(r.bank.ati_port, d == DISPLAY_ATI ? 0x01CE : 0);
        expect_chipset_table(r.table, 0xFF);
    }
}

struct VesaCase {
    uint16_t granularity, size, pitch, yres;
};

ModeResult set_vesa(const VesaCase& c, test::FakeAdapter*& fake, std::unique_ptr<pcsim::Machine>& m) {
    m = test::fake_machine(fake);
    fake->set_mode_info_word(0x04, c.granularity);
    fake->set_mode_info_word(0x06, c.size);
    fake->set_mode_info_word(0x0C, 0x1320);
    fake->set_mode_info_word(0x0E, 0xF000);
    fake->set_mode_info_word(0x10, c.pitch);
    fake->set_mode_info_word(0x14, c.yres);
    return set_mode(*m, DISPLAY_VESA, 8);
}

TEST(Mode, VesaSequenceAndTable) {
    test::FakeAdapter* fake;
    std::unique_ptr<pcsim::Machine> m;
    ModeResult r = set_vesa({64, 64, 640, 480}, fake, m);
    ASSERT_TRUE(r.ok);
    auto calls = pcsim::lines(m->trace(), {"int", "out 3C6"});
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].substr(0, 14), "int 10 ax=4F00");
    EXPECT_EQ(calls[1].substr(0, 22), "int 10 ax=4F02 bx=0101");
    EXPECT_EQ(calls[2], "out 3C6 FF");
    EXPECT_EQ(calls[3].substr(0, 14), "int 10 ax=4F01");
    EXPECT_NE(calls[3].find("cx=0101"), std::string::npos);
    EXPECT_EQ(r.screen.width, 640);
    EXPECT_EQ(r.screen.rows, 480);
    EXPECT_EQ(r.screen.bytes_per_row, 640);
    EXPECT_EQ(r.screen.video_segment, 0xA000);
    EXPECT_EQ(r.bank.current_bank, 0xFFFF);
    EXPECT_EQ(r.bank.vesa_window_shift, 0);
    EXPECT_EQ(r.bank.window_function.segment, 0xF000);
    EXPECT_EQ(r.bank.window_function.offset, 0x1320);
    expect_chipset_table(r.table, 0x10);
}

TEST(Mode, VesaTableLimits) {
    test::FakeAdapter* fake;
    std::unique_ptr<pcsim::Machine> m;
    // 1024-byte lines: every 64th row from 63 starts at FC00h and straddles.
    ModeResult r = set_vesa({64, 64, 1024, 768}, fake, m);
    ASSERT_TRUE(r.ok);
    for (int y = 0; y < 480; ++y) {
        const bool straddles = y % 64 == 63;
        ASSERT_EQ(r.table.banked[y].straddle, straddles ? 0x10 : 0) << y;
        ASSERT_EQ(r.table.banked[y].offset, uint16_t(y * 1024)) << y;
        ASSERT_EQ(r.table.banked[y].bank, (y * 1024) >> 16) << y;
    }
    EXPECT_EQ(r.table.banked[63].offset, 0xFC00);
    EXPECT_EQ(r.screen.rows, 480);

    // YResolution 600 fills 480 entries; 0 fills none (earlier contents stay).
    r = set_vesa({64, 64, 640, 600}, fake, m);
    EXPECT_EQ(r.table.banked[479].offset, 0xAD80);
    r = set_vesa({64, 64, 640, 0}, fake, m);
    EXPECT_EQ(r.table.banked[1].offset, 0);
    EXPECT_EQ(r.screen.rows, 480);

    // Products above 24 bits: bytes 2-3 are one word of the product's top
    // 15 bits, with 1000h ORed in for a straddling row.
    r = set_vesa({64, 64, 40000, 480}, fake, m);
    const uint32_t p = 479u * 40000;
    EXPECT_EQ(r.table.banked[479].offset, uint16_t(p));
    uint16_t word = uint16_t(r.table.banked[479].bank | (r.table.banked[479].straddle << 8));
    uint16_t expect = uint16_t((p >> 16) & 0x7FFF);
    if (uint16_t(p) >= uint16_t(0xFFFE - 40000)) expect |= 0x1000;
    EXPECT_EQ(word, expect);
}

TEST(Mode, VesaWindowShift) {
    struct Case { uint16_t size, granularity, shift; } cases[] = {
        {64, 64, 0}, {64, 4, 4}, {64, 1, 6}, {64, 24, 1}, {64, 0, 0}, {64, 2, 5},
        {64, 8, 3}, {64, 16, 2}, {64, 3, 0}, {128, 1, 0}, {0, 64, 0},
    };
    for (const auto& c : cases) {
        state.vbe_mode_info[4] = uint8_t(c.granularity);
        state.vbe_mode_info[5] = uint8_t(c.granularity >> 8);
        state.vbe_mode_info[6] = uint8_t(c.size);
        state.vbe_mode_info[7] = uint8_t(c.size >> 8);
        EXPECT_EQ(vesa_window_shift(), c.shift) << c.size << "/" << c.granularity;
    }
    test::FakeAdapter* fake;
    std::unique_ptr<pcsim::Machine> m;
    EXPECT_EQ(set_vesa({4, 64, 640, 480}, fake, m).bank.vesa_window_shift, 4);
}

}  // namespace
