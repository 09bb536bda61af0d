// Bank selection and the banked row writer on the super-VGA models: the
// register sequence of every chipset and of the VESA window, the bank
// comparison that keeps rows in the mapped bank free of port accesses,
// rows that run across a bank end (raw and run-length), and whole
// 640x480 pictures drawn through every banked display.
#include <gtest/gtest.h>

#include "pcsim/adapters/svga.h"
#include "selfpic/platform/farptr.h"
#include "test_support.h"

namespace {

using namespace selfpic;

constexpr uint16_t ROWS = 0x2960;  // image offset of the first row

pcsim::Svga& svga(pcsim::Machine& m) {
    auto* card = dynamic_cast<pcsim::Svga*>(m.adapter());
    EXPECT_NE(card, nullptr);
    return *card;
}

std::unique_ptr<pcsim::Machine> vesa_machine(uint16_t granularity_kb, bool window_function,
                                             bool vbe2_block = false) {
    pcsim::VesaConfig config;
    config.win_granularity = granularity_kb;
    config.window_function = window_function;
    config.vbe2_block = vbe2_block;
    return std::make_unique<pcsim::Machine>(pcsim::make_vesa(config));
}

// A file whose picture is 8 bits per pixel, with these rows.
std::vector<uint8_t> file_with_rows(uint16_t encoding, std::vector<uint8_t> rows) {
    return test::picture_file(test::raw_picture(640, 480, 640, 8, encoding, std::move(rows)));
}

// The trace lines recorded since `mark` events.
std::vector<std::string> lines_since(pcsim::Machine& m, size_t mark) {
    pcsim::Trace tail(m.trace().begin() + long(mark), m.trace().end());
    return pcsim::lines(tail);
}

// ------------------------------------------------------------ select_bank

struct BankCase {
    const char* name;
    std::function<std::unique_ptr<pcsim::Machine>()> make;
    DisplayType display;
    uint16_t bank;
    std::function<void(pcsim::Machine&)> before;  // after the mode set
    std::vector<std::string> sequence;
    uint32_t window_base;  // where A000h:0000h lands in video memory
};

TEST(SelectBank, RegisterSequencesOfEveryDisplay) {
    auto named = [](const char* adapter) {
        return [adapter] { return pcsim::make_machine(adapter); };
    };
    auto nothing = [](pcsim::Machine&) {};
    const BankCase cases[] = {
        {"paradise bank 3", named("paradise"), DISPLAY_PARADISE, 3, nothing,
         {"outw 3CE 050F", "outw 3CE 3009"}, 0x30000},
        {"paradise bank 4", named("paradise"), DISPLAY_PARADISE, 4, nothing,
         {"outw 3CE 050F", "outw 3CE 4009"}, 0x40000},
        {"ati bank 2, B2h reads FFh", named("ati"), DISPLAY_ATI, 2,
         [](pcsim::Machine& m) {
             dynamic_cast<pcsim::Ati*>(m.adapter())->set_extended_register(0xB2, 0xFF);
         },
         {"cli", "out 1CE B2", "in 1CF FF", "outw 1CE E5B2", "sti"}, 0x20000},
        {"ati bank 4, B2h reads 00h", named("ati"), DISPLAY_ATI, 4,
         [](pcsim::Machine& m) {
             dynamic_cast<pcsim::Ati*>(m.adapter())->set_extended_register(0xB2, 0x00);
         },
         {"cli", "out 1CE B2", "in 1CF 00", "outw 1CE 08B2", "sti"}, 0x40000},
        {"trident bank 0", named("trident"), DISPLAY_TRIDENT, 0,
         [](pcsim::Machine& m) { m.out16(0x3CE, 0x0906); },  // GC 06h bit 2 clear
         {"cli", "out 3CE 06", "in 3CF 09", "outw 3CE 0D06", "out 3C4 0B", "in 3C5 04",
          "outw 3C4 020E", "sti"},
         0x00000},
        {"trident bank 2", named("trident"), DISPLAY_TRIDENT, 2, nothing,
         {"cli", "out 3CE 06", "in 3CF 01", "outw 3CE 0506", "out 3C4 0B", "in 3C5 04",
          "outw 3C4 000E", "sti"},
         0x20000},
        {"tseng bank 3", named("tseng"), DISPLAY_TSENG, 3, nothing,
         {"out 3BF 03", "out 3D8 A0", "out 3CD 33"}, 0x30000},
        {"oak bank 4", named("oak"), DISPLAY_OAK, 4, nothing, {"outw 3DE 4411"}, 0x40000},
        {"vesa 4 KB, window function", [] { return vesa_machine(4, true); }, DISPLAY_VESA, 3,
         nothing, {"call C000:0180 ax=4F05 bx=0000 dx=0030"}, 0x30000},
        {"vesa 4 KB, no window function", [] { return vesa_machine(4, false); }, DISPLAY_VESA,
         3, nothing, {"int 10 ax=4F05 bx=0000 cx=0000 dx=0030"}, 0x30000},
        {"vesa 64 KB", [] { return vesa_machine(64, true); }, DISPLAY_VESA, 2, nothing,
         {"call C000:0180 ax=4F05 bx=0000 dx=0002"}, 0x20000},
        {"vesa 16 KB", [] { return vesa_machine(16, false); }, DISPLAY_VESA, 4, nothing,
         {"int 10 ax=4F05 bx=0000 cx=0000 dx=0010"}, 0x40000},
    };
    for (const BankCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        size_t first = 0, second = 0, third = 0;
        uint16_t current = 0;
        test::run_phase(*m, file_with_rows(2, {0}), [&] {
            ASSERT_TRUE(set_display_mode(c.display));
            state.display = c.display;
            c.before(*m);
            first = m->trace().size();
            select_bank(c.bank);
            second = m->trace().size();
            current = state.bank.current_bank;
            // The same bank again, also as a request with high bits set:
            // nothing is touched.
            select_bank(c.bank);
            select_bank(uint16_t(c.bank | 0x0100));
            third = m->trace().size();
        }, "", 0);
        pcsim::Trace all = m->trace();
        EXPECT_EQ(pcsim::lines(pcsim::Trace(all.begin() + long(first), all.begin() + long(second))),
                  c.sequence);
        EXPECT_EQ(third, second);
        EXPECT_EQ(current, c.bank);
        EXPECT_EQ(svga(*m).write_base(), c.window_base);
        EXPECT_EQ(svga(*m).read_base(), c.window_base);
    }
}

TEST(SelectBank, FirstRequestAfterModeSetAlwaysProgramsAndOtherTypesOnlyRecord) {
    auto m = pcsim::make_machine("paradise");
    std::vector<std::string> bank0, other;
    uint16_t recorded = 0;
    test::run_phase(*m, file_with_rows(2, {0}), [&] {
        set_display_mode(DISPLAY_PARADISE);
        state.display = DISPLAY_PARADISE;
        size_t mark = m->trace().size();
        select_bank(0);  // bank 0 right after the mode set: programmed
        bank0 = lines_since(*m, mark);
        state.display = DISPLAY_VGA;
        mark = m->trace().size();
        select_bank(0x0207);  // low 8 bits: bank 7, recorded, nothing programmed
        other = lines_since(*m, mark);
        recorded = state.bank.current_bank;
    }, "", 0);
    EXPECT_EQ(bank0, (std::vector<std::string>{"outw 3CE 050F", "outw 3CE 0009"}));
    EXPECT_EQ(other, std::vector<std::string>{});
    EXPECT_EQ(recorded, 7);
}

// ------------------------------------------------------------ banked rows

// Pixel x of a test row: varied values, with a run of 40 equal pixels
// from x = 240 on, so that a row starting at FF00h has a run spanning
// FFFFh, and values of C0h and above that are stored as runs of one.
uint8_t pixel(int y, int x) {
    if (x >= 240 && x < 280) return uint8_t(0xD0 + y);
    return uint8_t(x * 7 + y * 13 + (x >> 5));
}

std::vector<uint8_t> row_pixels(int y, int width) {
    std::vector<uint8_t> p(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) p[size_t(x)] = pixel(y, x);
    return p;
}

struct RowCase {
    const char* name;
    uint16_t encoding;
    int y;            // screen row of the chipset table
    int16_t width;    // source bytes per row
    int16_t clip;
    int cut;          // bytes of the row's data in the file; -1: all
    bool complete;
    uint16_t bank_after;
};

TEST(BankedRow, RowsAcrossAndInsideBanks) {
    const RowCase cases[] = {
        {"rle row 102 splits 256/384", 2, 102, 640, 640, -1, true, 1},
        {"raw row 102 splits 256/384", 0, 102, 640, 640, -1, true, 1},
        {"rle row 103 inside bank 1", 2, 103, 640, 640, -1, true, 1},
        {"raw row 103 inside bank 1", 0, 103, 640, 640, -1, true, 1},
        {"rle last byte at FFFFh steps", 2, 102, 640, 256, -1, true, 1},
        {"raw last byte at FFFFh steps", 0, 102, 640, 256, -1, true, 1},
        {"rle row of 256 ends at FFFFh", 2, 102, 256, 256, -1, true, 1},
        {"raw row of 256 ends at FFFFh", 0, 102, 256, 256, -1, true, 1},
        {"rle clip before the bank end", 2, 102, 640, 200, -1, true, 0},
        {"rle 400 wide row 204 ends at FF8Fh", 2, 204, 400, 400, -1, true, 1},
        {"raw 400 wide row 204 ends at FF8Fh", 0, 204, 400, 400, -1, true, 1},
        {"rle 400 wide row 205 maps bank 2", 2, 205, 400, 400, -1, true, 2},
        {"rle row 409", 2, 409, 640, 640, -1, true, 4},
        {"raw clip 0 stores nothing", 0, 102, 640, 0, -1, true, 0},
        {"raw clip negative stores nothing", 0, 102, 640, -5, -1, true, 0},
        {"rle clip 0 stores nothing", 2, 102, 640, 0, -1, true, 0},
        {"rle row cut short", 2, 102, 640, 640, 150, false, 99},
        {"raw row cut short after the step", 0, 102, 640, 640, 300, false, 1},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels = row_pixels(c.y, c.width);
        std::vector<uint8_t> data =
            c.encoding == 2 ? tools::encode_run_length(pixels.data(), pixels.size()) : pixels;
        const size_t full = data.size();
        if (c.cut >= 0) data.resize(size_t(c.cut));
        auto m = pcsim::make_machine("paradise");
        bool complete = false;
        uint16_t consumed = 0, bank = 0;
        BankedRowEntry entry{};
        test::run_phase(*m, file_with_rows(c.encoding, data), [&] {
            set_display_mode(DISPLAY_PARADISE);
            state.display = DISPLAY_PARADISE;
            entry = state.row_table.banked[c.y];
            far::set_video_segment(0xA000);
            far::set_source_segment(platform::program_segment());
            state.source.clip = c.clip;
            state.source.source_bytes_per_row = c.width;
            state.source.bytes_consumed = 0;
            ReadCursor cursor{ROWS, uint32_t(ROWS + data.size())};
            complete = write_banked_row(entry, cursor);
            consumed = state.source.bytes_consumed;
            bank = state.bank.current_bank;
        }, "", 0);
        EXPECT_EQ(complete, c.complete);
        if (!c.complete) continue;
        if (c.bank_after != 99) {
            EXPECT_EQ(bank, c.bank_after);
        }
        EXPECT_EQ(consumed, c.encoding == 2 ? full : 0u);
        // The row's first `clip` pixels at y * 640 in video memory, nothing
        // on either side of them.
        const std::vector<uint8_t>& vram = svga(*m).vram();
        const uint32_t start = uint32_t(c.y) * 640;
        EXPECT_EQ(uint32_t(entry.bank) << 16 | entry.offset, start);
        const int stored = c.clip > 0 ? c.clip : 0;
        for (int x = 0; x < stored; ++x)
            ASSERT_EQ(vram[start + uint32_t(x)], pixels[size_t(x)]) << "x " << x;
        EXPECT_EQ(vram[start - 1], 0);
        EXPECT_EQ(vram[start + uint32_t(stored)], 0);
        size_t nonzero = 0;
        for (uint8_t b : vram) nonzero += b != 0;
        size_t expect_nonzero = 0;
        for (int x = 0; x < stored; ++x) expect_nonzero += pixels[size_t(x)] != 0;
        EXPECT_EQ(nonzero, expect_nonzero);
    }
}

TEST(BankedRow, RowCutShortStoresOnlyWhatItReadAndReadsNothingBehind) {
    // The file ends inside the row; the machine faults on any read behind
    // the image, which run_phase reports.
    std::vector<uint8_t> pixels = row_pixels(102, 640);
    std::vector<uint8_t> data = tools::encode_run_length(pixels.data(), pixels.size());
    data.resize(200);
    for (uint16_t encoding : {uint16_t(2), uint16_t(0)}) {
        auto m = pcsim::make_machine("tseng");
        bool complete = true;
        test::run_phase(*m, file_with_rows(encoding, data), [&] {
            set_display_mode(DISPLAY_TSENG);
            state.display = DISPLAY_TSENG;
            far::set_video_segment(0xA000);
            far::set_source_segment(platform::program_segment());
            state.source.clip = 640;
            state.source.source_bytes_per_row = 640;
            state.source.bytes_consumed = 0;
            ReadCursor cursor{ROWS, uint32_t(ROWS + data.size())};
            complete = write_banked_row(state.row_table.banked[102], cursor);
        }, "", 0);
        EXPECT_FALSE(complete) << encoding;
        EXPECT_EQ(m->fault(), "");
    }
}

TEST(BankedRow, RunOfPixelsBeyondClipCausesNoStep) {
    // Row 102 with clip 256: the run C3h 77h at pixels 255..257 stores one
    // pixel at FFFFh (which steps to bank 1), and pixels 256 and 257 are
    // consumed without a further step.
    std::vector<uint8_t> data;
    for (int i = 0; i < 255; ++i) data.push_back(0x11);
    data.insert(data.end(), {0xC3, 0x77});
    for (int i = 258; i < 640; ++i) data.push_back(0x22);
    auto m = pcsim::make_machine("oak");
    uint16_t bank = 0, consumed = 0;
    size_t programs = 0;
    test::run_phase(*m, file_with_rows(2, data), [&] {
        set_display_mode(DISPLAY_OAK);
        state.display = DISPLAY_OAK;
        far::set_video_segment(0xA000);
        far::set_source_segment(platform::program_segment());
        state.source.clip = 256;
        state.source.source_bytes_per_row = 640;
        state.source.bytes_consumed = 0;
        const size_t mark = m->trace().size();
        ReadCursor cursor{ROWS, uint32_t(ROWS + data.size())};
        EXPECT_TRUE(write_banked_row(state.row_table.banked[102], cursor));
        programs = test::count_lines(lines_since(*m, mark), "outw 3DE");
        bank = state.bank.current_bank;
        consumed = state.source.bytes_consumed;
    }, "", 0);
    EXPECT_EQ(programs, 2u);  // bank 0, then bank 1 after the byte at FFFFh
    EXPECT_EQ(bank, 1);
    EXPECT_EQ(consumed, data.size());
    const std::vector<uint8_t>& vram = svga(*m).vram();
    EXPECT_EQ(vram[0xFFFE], 0x11);
    EXPECT_EQ(vram[0xFFFF], 0x77);
    EXPECT_EQ(vram[0x10000], 0x00);
}

// ------------------------------------------------------------ whole pictures

std::vector<uint8_t> picture_pixels(int width, int height) {
    std::vector<uint8_t> p;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> r = row_pixels(y, width);
        p.insert(p.end(), r.begin(), r.end());
    }
    return p;
}

void expect_screen(pcsim::Machine& m, const std::vector<uint8_t>& pixels, int width,
                   int height) {
    const std::vector<uint8_t>& vram = svga(m).vram();
    size_t wrong = 0, first_wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t want =
                (y < height && x < width) ? pixels[size_t(y) * size_t(width) + size_t(x)] : 0;
            if (vram[size_t(y) * 640 + size_t(x)] != want && wrong++ == 0)
                first_wrong = size_t(y) * 640 + size_t(x);
        }
    EXPECT_EQ(wrong, 0u) << "first wrong pixel at " << first_wrong;
}

struct PictureCase {
    const char* name;
    std::function<std::unique_ptr<pcsim::Machine>()> make;
    const char* tail;
    uint16_t encoding;
    const char* bank_write;  // the trace line prefix that programs the bank
};

TEST(BankedPicture, FullPictureOnEveryBankedDisplayProgramsFiveBanks) {
    auto named = [](const char* adapter) {
        return [adapter] { return pcsim::make_machine(adapter); };
    };
    const PictureCase cases[] = {
        {"paradise", named("paradise"), "/PAR", 2, "outw 3CE 050F"},
        {"paradise raw", named("paradise"), "/PAR", 0, "outw 3CE 050F"},
        {"ati", named("ati"), "/ATI", 2, "outw 1CE"},
        {"trident", named("trident"), "/TRI", 2, "outw 3C4"},
        {"tseng", named("tseng"), "/TNG", 2, "out 3CD"},
        {"oak", named("oak"), "/OAK", 2, "outw 3DE"},
        {"vesa 64 KB", [] { return vesa_machine(64, true); }, "/VSA", 2, "call C000:0180"},
        {"vesa 16 KB", [] { return vesa_machine(16, true); }, "/VSA", 2, "call C000:0180"},
        {"vesa 4 KB, 4F05h", [] { return vesa_machine(4, false); }, "/VSA", 2,
         "int 10 ax=4F05"},
        {"vesa 4 KB raw", [] { return vesa_machine(4, true); }, "/VSA", 0, "call C000:0180"},
        {"vesa 2.0 block, found by the probe", [] { return vesa_machine(64, true, true); }, "", 2,
         "call C000:0180"},
    };
    const std::vector<uint8_t> pixels = picture_pixels(640, 480);
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture =
            tools::make_picture(pixels, 640, 480, 8, c.encoding, test::ramp_palette());
        auto m = c.make();
        m->push_key(test::TEST_KEY);
        // "/DIS" keeps the picture in video memory after the run.
        sim::RunResult r = sim::run_picture_file(*m, test::picture_file(picture),
                                                 std::string(c.tail) + " /DIS", 0);
        ASSERT_EQ(r.fault, "");
        EXPECT_EQ(r.exit_code, 'q');
        expect_screen(*m, pixels, 640, 480);
        EXPECT_EQ(test::count_lines(pcsim::lines(m->trace()), c.bank_write), 5u);
    }
}

TEST(BankedPicture, ProbeFindsVesaAndDrawsEveryPixel) {
    // No display option: detection finds a VGA, the picture is wider than
    // 320, so the probe runs and answers VESA.
    for (uint16_t granularity : {64, 16, 4}) {
        SCOPED_TRACE(granularity);
        const std::vector<uint8_t> pixels = picture_pixels(640, 480);
        auto picture = tools::make_picture(pixels, 640, 480, 8, 2, test::ramp_palette());
        auto m = vesa_machine(granularity, true);
        m->push_key(test::TEST_KEY);
        sim::RunResult r = sim::run_picture_file(*m, test::picture_file(picture), "/DIS", 0);
        ASSERT_EQ(r.fault, "");
        EXPECT_EQ(r.exit_code, 'q');
        expect_screen(*m, pixels, 640, 480);
        auto* vesa = dynamic_cast<pcsim::Vesa*>(m->adapter());
        ASSERT_NE(vesa, nullptr);
        EXPECT_EQ(vesa->window_position(), 4 * 64 / granularity);  // bank 4 last
    }
}

TEST(BankedPicture, VesaRowsBeyondYResolutionDrawAtZeroEntries) {
    // A mode of 4 rows: the table's other entries are zero (offset 0 of
    // bank 0), so picture rows 4 to 11 are all drawn over screen row 0, the
    // last one staying.  Found by the probe, so the table's storage has
    // held the detection buffer and both VESA blocks before.
    pcsim::VesaConfig config;
    config.y_resolution = 4;
    auto m = std::make_unique<pcsim::Machine>(pcsim::make_vesa(config));
    const std::vector<uint8_t> pixels = picture_pixels(640, 12);
    m->push_key(test::TEST_KEY);
    sim::RunResult r = sim::run_picture_file(
        *m, test::picture_file(tools::make_picture(pixels, 640, 12, 8, 2, test::ramp_palette())),
        "/DIS", 0);
    ASSERT_EQ(r.fault, "");
    std::vector<uint8_t> shown(pixels.begin(), pixels.begin() + 4 * 640);
    std::copy(pixels.begin() + 11 * 640, pixels.end(), shown.begin());
    expect_screen(*m, shown, 640, 4);
}

TEST(BankedPicture, NarrowPictureWiderThanScreenIsClipped) {
    // 700 pixels wide, 300 rows: each row clipped to 640 and read to its end.
    const std::vector<uint8_t> pixels = picture_pixels(700, 300);
    for (uint16_t encoding : {uint16_t(2), uint16_t(0)}) {
        SCOPED_TRACE(encoding);
        auto picture = tools::make_picture(pixels, 700, 300, 8, encoding, test::ramp_palette());
        auto m = pcsim::make_machine("tseng");
        m->push_key(test::TEST_KEY);
        sim::RunResult r = sim::run_picture_file(*m, test::picture_file(picture), "/TNG /DIS", 0);
        ASSERT_EQ(r.fault, "");
        const std::vector<uint8_t>& vram = svga(*m).vram();
        size_t wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint8_t want = y < 300 ? pixels[size_t(y) * 700 + size_t(x)] : 0;
                wrong += vram[size_t(y) * 640 + size_t(x)] != want;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

}  // namespace
