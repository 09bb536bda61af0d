// Palette loading and the fades: EGA palette values, the VGA 16-colour load
// through the BIOS, the DAC load through the ports with its retrace wait,
// and the fade steps.
#include <gtest/gtest.h>

#include "fake_adapter.h"
#include "pcsim/adapters/vga.h"
#include "test_support.h"

namespace {

using namespace selfpic;

std::vector<uint8_t> file_with(int16_t bits, const std::array<uint8_t, 768>& palette) {
    auto p = test::raw_picture(8, 1, 8, bits, 0, std::vector<uint8_t>(8, 0));
    p.palette = palette;
    return test::picture_file(p);
}

std::string hex_line(const char* format, int a, int b = 0, int c = 0, int d = 0) {
    char buf[64];
    snprintf(buf, sizeof buf, format, a, b, c, d);
    return buf;
}

TEST(Palette, EgaValuesFromThresholds) {
    struct Case { uint8_t r, g, b, value; } cases[] = {
        {0x33, 0x00, 0x00, 0x00}, {0x34, 0x00, 0x00, 0x20}, {0x77, 0x00, 0x00, 0x20},
        {0x78, 0x00, 0x00, 0x04}, {0xBB, 0x00, 0x00, 0x04}, {0xBC, 0x00, 0x00, 0x24},
        {0xFF, 0x00, 0x00, 0x24}, {0x00, 0x34, 0x00, 0x10}, {0x00, 0x78, 0x00, 0x02},
        {0x00, 0xBC, 0x00, 0x12}, {0x00, 0x00, 0x34, 0x08}, {0x00, 0x00, 0x78, 0x01},
        {0x00, 0x00, 0xBC, 0x09}, {0xFF, 0x80, 0x40, 0x2E}, {0x80, 0x80, 0x80, 0x07},
        {0x33, 0x34, 0xBC, 0x19},
    };
    std::array<uint8_t, 768> pal{};
    for (int i = 0; i < 16; ++i) {
        pal[3 * i] = cases[i].r;
        pal[3 * i + 1] = cases[i].g;
        pal[3 * i + 2] = cases[i].b;
    }
    auto m = test::machine("ega");
    // Fading asked for: the EGA registers still receive the palette.
    test::run_phase(*m, file_with(4, pal), [] {
        state.display = DISPLAY_EGA;
        state.options.fade_enabled = 1;
        set_16_colour_palette();
    });
    std::vector<std::string> expect;
    for (int i = 0; i < 16; ++i) expect.push_back(hex_line("int 10 ax=1000 bx=%02X%02X", cases[i].value, i));
    auto calls = pcsim::lines(m->trace());
    ASSERT_EQ(calls.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(calls[i].substr(0, 22), expect[i]) << "entry " << i;
}

TEST(Palette, Vga16ColoursDacThenIdentity) {
    for (uint8_t fade : {0, 1}) {
        auto m = test::machine("vga");
        test::run_phase(*m, file_with(4, test::ramp_palette()), [fade] {
            state.display = DISPLAY_VGA;
            state.options.fade_enabled = fade;
            set_16_colour_palette();
        });
        auto calls = pcsim::lines(m->trace());
        ASSERT_EQ(calls.size(), 32u);
        const auto pal = test::ramp_palette();
        for (int i = 0; i < 16; ++i) {
            int r = fade ? 0 : pal[3 * i] >> 2, g = fade ? 0 : pal[3 * i + 1] >> 2,
                b = fade ? 0 : pal[3 * i + 2] >> 2;
            EXPECT_EQ(calls[i], hex_line("int 10 ax=1010 bx=%04X cx=%02X%02X dx=%02X00", i, g, b, r));
            EXPECT_EQ(calls[16 + i].substr(0, 22), hex_line("int 10 ax=1000 bx=%02X%02X", i, i));
        }
    }
}

// The port lines of one DAC load of `count` entries from `rgb`.
std::vector<std::string> dac_writes(const uint8_t* rgb, int count) {
    std::vector<std::string> out = {"out 3C6 FF"};
    for (int i = 0; i < count; ++i) {
        out.push_back(hex_line("out 3C8 %02X", i));
        for (int c = 0; c < 3; ++c) out.push_back(hex_line("out 3C9 %02X", rgb[3 * i + c] >> 2));
    }
    return out;
}

TEST(Palette, DacLoadWaitsForRetraceEndThenWritesAllEntries) {
    struct Case { uint8_t misc; std::vector<uint8_t> status; const char* port; } cases[] = {
        {0x01, {0x08, 0x09, 0x00}, "3DA"},
        {0x00, {0x08, 0x00}, "3BA"},
        {0x67, {0x00}, "3DA"},  // no retrace in progress: one read
    };
    for (const auto& c : cases) {
        test::FakeAdapter* fake;
        auto m = test::fake_machine(fake);
        fake->misc_output = c.misc;
        fake->status.assign(c.status.begin(), c.status.end());
        test::run_phase(*m, file_with(8, test::ramp_palette()), [] { load_dac_palette(); });
        std::vector<std::string> expect = {"cli", hex_line("in 3CC %02X", c.misc)};
        for (uint8_t s : c.status) expect.push_back(std::string("in ") + c.port + hex_line(" %02X", s));
        expect.push_back("sti");
        auto pal = test::ramp_palette();
        auto writes = dac_writes(pal.data(), 256);
        expect.insert(expect.end(), writes.begin(), writes.end());
        EXPECT_EQ(pcsim::lines(m->trace()), expect) << c.port;
    }
}

TEST(Palette, DacLoadFromWorkingPaletteWhenFading) {
    auto m = test::machine("vga");
    test::run_phase(*m, file_with(8, test::ramp_palette()), [] {
        state.options.fade_enabled = 1;
        load_dac_palette();
    });
    auto* vga = dynamic_cast<pcsim::Vga*>(m->adapter());
    ASSERT_TRUE(vga);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(vga->dac()[i], 0) << i;
}

// The DAC values written by each fade step: steps[k][entry * 3 + c].
std::vector<std::vector<uint8_t>> fade_steps(const std::vector<std::string>& trace) {
    std::vector<std::vector<uint8_t>> steps;
    for (const std::string& l : trace) {
        if (l == "out 3C6 FF") steps.emplace_back();
        else if (l.compare(0, 8, "out 3C9 ") == 0) steps.back().push_back(uint8_t(std::stoi(l.substr(8), nullptr, 16)));
    }
    return steps;
}

TEST(Palette, FadeInAndOutSteps) {
    std::array<uint8_t, 768> pal{};
    pal[0] = 0;
    pal[1] = 255;
    pal[2] = 100;
    for (int i = 3; i < 768; ++i) pal[i] = uint8_t(i * 37);
    auto m = test::machine("vga");
    std::array<uint8_t, 768> after_in{}, after_out{};
    test::run_phase(*m, file_with(8, pal), [&] {
        fade_in();
        std::copy(state.working_palette, state.working_palette + 768, after_in.begin());
    });
    auto in = fade_steps(pcsim::lines(m->trace(), {"out"}));
    ASSERT_EQ(in.size(), 256u);
    for (int k = 0; k < 256; ++k) {
        ASSERT_EQ(in[k].size(), 768u);
        EXPECT_EQ(in[k][0], 0) << k;
        EXPECT_EQ(in[k][1], k >> 2) << k;
        EXPECT_EQ(in[k][2], k < 155 ? 0 : (k - 155) >> 2) << k;
    }
    EXPECT_EQ(in[158][2], 0);
    EXPECT_EQ(in[159][2], 1);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(in[255][i], pal[i] >> 2) << "last step shows the palette";
    EXPECT_EQ(after_in, pal);

    m = test::machine("vga");
    test::run_phase(*m, file_with(8, pal), [&] {
        fade_out();
        std::copy(state.working_palette, state.working_palette + 768, after_out.begin());
    });
    auto out = fade_steps(pcsim::lines(m->trace(), {"out"}));
    ASSERT_EQ(out.size(), 256u);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(out[0][i], pal[i] >> 2) << "first step shows the palette";
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(out[k][1], (255 - k) >> 2) << k;
        EXPECT_EQ(out[k][2], k > 100 ? 0 : (100 - k) >> 2) << k;
    }
    for (int i = 0; i < 768; ++i) ASSERT_EQ(out[255][i], 0);
    // Each step waits for the retrace to end first.
    auto trace = pcsim::lines(m->trace());
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], "cli");
    EXPECT_EQ(trace[1].substr(0, 7), "in 3CC ");
}

TEST(Palette, FadeEntryCountByBits) {
    struct Case { int16_t bits; size_t entries; } cases[] = {
        {0, 1}, {1, 2}, {2, 4}, {4, 16}, {5, 32}, {7, 128}, {8, 256}, {9, 256}, {16, 256},
        {-1, 1}, {-32768, 1},
    };
    for (const auto& c : cases) {
        auto m = test::machine("vga");
        test::run_phase(*m, file_with(c.bits, test::ramp_palette()), [] { fade_in(); });
        auto steps = fade_steps(pcsim::lines(m->trace(), {"out"}));
        ASSERT_EQ(steps.size(), 256u);
        for (const auto& s : steps) ASSERT_EQ(s.size(), 3 * c.entries) << "bits " << c.bits;
    }
}

}  // namespace
