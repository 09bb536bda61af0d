// The row decoder's hard cases, drawn by the real program: one generated
// picture per case, every pixel compared.  Each case reaches a path of the
// assembly row primitives: runs cut at the clip, runs that end a row,
// count-0 runs (which end a fast stretch, in the stored and in the clipped
// part of a row), raw rows whose width leaves an odd byte and an odd word,
// raw rows across the bank ends, run-length rows that end at a bank end,
// and a file cut short inside a row.
//
// Rows passing 64 KB and run-length rows across the bank ends on the VESA,
// Tseng and Paradise machines are shown in vga_test.cpp and svga_test.cpp.
#include <gtest/gtest.h>

#include "dosbox/harness.h"

using namespace dosbox;
using selfpic::tools::encode_run_length;
using selfpic::tools::make_picture;
using selfpic::tools::Picture;

namespace {

// 330 pixels wide (clipped at 320 in mode 13h): runs of 11 across the clip
// at columns 315-325, literal bytes of every value below C0h, lone bytes of
// C0h and up (runs of one), long runs, and rows that end in a run of their
// row number's length.
std::vector<uint8_t> clip_pixels(int width, int height) {
    Random random(71);
    std::vector<uint8_t> px(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = &px[static_cast<size_t>(y) * width];
        for (int x = 0; x < width;) {
            const uint32_t kind = random.next() % 4;
            int length = kind == 0 ? 1 + static_cast<int>(random.next() % 63) : 1;
            const uint8_t colour = kind == 1 ? static_cast<uint8_t>(0xC0 | (random.next() & 0x3F))
                                             : static_cast<uint8_t>(random.next() % 0xC0);
            for (int n = 0; n < length && x < width; ++n) row[x++] = colour;
        }
        for (int x = 315; x < 326 && x < width; ++x) row[x] = static_cast<uint8_t>(0x30 + y);
        const int tail = 1 + y % 63;
        for (int x = width - tail; x < width; ++x) row[x] = static_cast<uint8_t>(0xE0 + y % 32);
    }
    return px;
}

// The run-length rows of `px` with count-0 runs (C0h v) put in: at the
// start of every row, after every seventh group and, in odd rows, after
// the group that reaches column 320 (the clipped part of the row).
std::vector<uint8_t> rows_with_count_zero_runs(const std::vector<uint8_t>& px, int width,
                                               int height) {
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y) {
        const std::vector<uint8_t> coded =
            encode_run_length(&px[static_cast<size_t>(y) * width], static_cast<size_t>(width));
        out.insert(out.end(), {0xC0, static_cast<uint8_t>(y)});
        int pixels = 0, groups = 0;
        bool past_clip = false;
        for (size_t i = 0; i < coded.size();) {
            const bool run = (coded[i] & 0xC0) == 0xC0;
            pixels += run ? coded[i] & 0x3F : 1;
            out.insert(out.end(), coded.begin() + static_cast<long>(i),
                       coded.begin() + static_cast<long>(i + (run ? 2 : 1)));
            i += run ? 2 : 1;
            if (i == coded.size()) break;  // a group behind the last belongs to the next row
            if (++groups % 7 == 0) out.insert(out.end(), {0xC0, 0x99});
            if (y % 2 == 1 && !past_clip && pixels >= 320) {
                out.insert(out.end(), {0xC0, 0xC0, 0xC0, 0x01});
                past_clip = true;
            }
        }
    }
    return out;
}

struct Case {
    const char* name;
    const char* machine;
    const char* options;  // besides "/DIS /W00"
    const char* dump;
    Picture picture;
    std::vector<uint8_t> pixels;  // what the screen must show from its top-left corner
};

}  // namespace

TEST(DosboxDecoder, HardCasesShowEveryPixel) {
    std::vector<Case> cases;

    // 150 rows, so that a store behind the clip of the last row would show
    // in the black row below it.
    {  // Runs across the clip, runs that end the row.
        std::vector<uint8_t> px = clip_pixels(330, 150);
        Picture p = make_picture(px, 330, 150, 8, 2, random_palette(72));
        cases.push_back({"runs across the clip and at the row end", "vgaonly", "", "m13", p, px});
    }
    {  // Count-0 runs in the stored and in the clipped part of the rows.
        std::vector<uint8_t> px = clip_pixels(330, 150);
        Picture p = make_picture(px, 330, 150, 8, 2, random_palette(73));
        p.rows = rows_with_count_zero_runs(px, 330, 150);
        cases.push_back({"count-0 runs", "vgaonly", "", "m13", p, px});
    }
    {  // Raw rows 319 wide: an odd byte, an odd word and double words a row.
        std::vector<uint8_t> px = run_pixels(74, 319, 200, 8);
        Picture p = make_picture(px, 319, 200, 8, 0, random_palette(75));
        cases.push_back({"raw rows of odd width", "vgaonly", "", "m13", p, px});
    }
    {  // Raw rows across the bank ends: rows 102, 204, 307 and 409.
        std::vector<uint8_t> px = run_pixels(76, 640, 480, 8, 40);
        Picture p = make_picture(px, 640, 480, 8, 0, random_palette(77));
        cases.push_back({"raw rows across bank ends, VESA", "svga_s3", "/VSA", "vesa", p, px});
        cases.push_back({"raw rows across bank ends, Tseng", "svga_et4000", "/TNG", "tseng", p, px});
        cases.push_back(
            {"raw rows across bank ends, Paradise", "svga_paradise", "/PAR", "paradise", p, px});
    }
    {  // Run-length rows whose last pixel lands at a bank's last byte: row
       // 204 of a 512-wide picture and row 102 of a 256-wide one end at
       // FFFFh; the next row begins with the byte behind them.
        for (const int width : {512, 256}) {
            std::vector<uint8_t> px = run_pixels(80 + width, width, 480, 8, 30);
            Picture p = make_picture(px, width, 480, 8, 2, random_palette(81));
            const bool tseng = width == 512;
            cases.push_back({"run-length rows ending at a bank end", tseng ? "svga_et4000" : "svga_s3",
                             tseng ? "/TNG" : "/VSA", tseng ? "tseng" : "vesa", p, px});
        }
    }
    {  // A file cut short inside row 150: the program reads on into its
       // memory, which DOSBox holds at zero, so the rest shows colour 0.
        std::vector<uint8_t> px = run_pixels(78, 320, 200, 8, 20);
        Picture p = make_picture(px, 320, 200, 8, 2, random_palette(79));
        size_t cut = 0;
        for (int y = 0; y < 150; ++y)
            cut += encode_run_length(&px[static_cast<size_t>(y) * 320], 320).size();
        const std::vector<uint8_t> row150 = encode_run_length(&px[150 * 320], 320);
        // Half of row 150's bytes, ending on a run's count byte when there is one.
        size_t keep = 0, drawn = 0;
        for (size_t i = 0; i < row150.size() / 2;) {
            const bool run = (row150[i] & 0xC0) == 0xC0;
            if (run && i + 1 >= row150.size() / 2) {
                keep = i + 1;  // the count without its value: the value reads as 0
                break;
            }
            drawn += run ? row150[i] & 0x3F : 1;
            i += run ? 2 : 1;
            keep = i;
        }
        p.rows.resize(cut + keep);
        std::vector<uint8_t> shown(px.begin(), px.begin() + 150 * 320 + static_cast<long>(drawn));
        shown.resize(px.size(), 0);
        cases.push_back({"file cut short inside a row", "vgaonly", "", "m13", p, shown});
    }

    std::vector<DosboxRun> runs;
    for (const Case& c : cases)
        runs.push_back(selfpic_run(picture_exe(c.picture),
                                   std::string(c.options) + (*c.options ? " " : "") + "/DIS /W00",
                                   c.dump, c.machine));
    const std::vector<Result> results = run_all(runs);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.name) + ", " + c.machine + ": " + runs[i].command);
        const Shown shown = check_shown(runs[i], results[i]);
        ASSERT_TRUE(shown.ok);
        EXPECT_EQ(compare_screen(shown.screen, c.pixels, c.picture.width, c.picture.height), "");
    }
}
