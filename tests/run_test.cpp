// Whole runs on the simulated PC: the run order with its failures and exit
// codes, and the drawing loop: clipping, the screen's last row, planar
// rows, rows beyond 64 KB, files cut short, the fade and wait choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "test_support.h"

namespace {

using namespace selfpic;
using test::bytes;
using test::ProgramRun;

// Colour index of pixel (x, y) of the test pictures: varied, with values of
// C0h and more, and runs where x / 8 stays the same.
uint8_t pixel_at(int x, int y) { return uint8_t((x / 8) * 7 + y * 13); }

std::vector<uint8_t> pixels(int width, int height) {
    std::vector<uint8_t> p(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p[size_t(y) * width + x] = pixel_at(x, y);
    return p;
}

tools::Picture picture8(int width, int height, uint16_t encoding = 2) {
    return tools::make_picture(pixels(width, height), width, height, 8, encoding,
                               test::ramp_palette());
}

// Row y of the mode 13h screen, `count` bytes.
std::vector<uint8_t> screen_row(pcsim::Machine& m, int y, int count) {
    return test::memory(m, 0xA0000 + uint32_t(y) * 320, size_t(count));
}

std::vector<uint8_t> picture_row(int y, int count) {
    std::vector<uint8_t> r(count);
    for (int x = 0; x < count; ++x) r[x] = pixel_at(x, y);
    return r;
}

void expect_rows_drawn(pcsim::Machine& m, int rows, int width) {
    for (int y = 0; y < rows; ++y) {
        ASSERT_EQ(screen_row(m, y, width), picture_row(y, width)) << "row " << y;
        if (width < 320) {
            ASSERT_EQ(screen_row(m, y, 320)[width], 0) << "row " << y;
        }
    }
}

// A run that leaves the graphics mode on screen ("/DIS"), so that display
// memory can be read afterwards.
ProgramRun draw(const std::string& adapter, const tools::Picture& picture,
                const std::string& tail = "") {
    return test::run_picture(adapter, picture, tail + " /DIS");
}

bool has_line(const std::vector<std::string>& trace, const std::string& prefix) {
    return test::count_lines(trace, prefix) != 0;
}

// ---------------------------------------------------------------- run order

TEST(Run, DefaultRoadDrawsEveryRowAndExitsWithKey) {
    ProgramRun r = test::run_picture("vga", picture8(284, 166));
    ASSERT_EQ(r.result.fault, "");
    EXPECT_EQ(r.result.exit_code, test::TEST_KEY.character);
    auto trace = r.trace({"int 10"});
    EXPECT_TRUE(has_line(trace, "int 10 ax=0013"));
    EXPECT_FALSE(has_line(trace, "int 10 ax=4F00")) << "no chipset probe for 284x166";
    // The normal end returns to text mode last.
    auto all = r.trace({"int 10", "exit"});
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.back(), "exit 71");
    EXPECT_EQ(all[all.size() - 2].substr(0, 14), "int 10 ax=0003");

    ProgramRun shown = draw("vga", picture8(284, 166));
    ASSERT_EQ(shown.result.fault, "");
    expect_rows_drawn(shown.m(), 166, 284);
    EXPECT_EQ(screen_row(shown.m(), 166, 320), std::vector<uint8_t>(320, 0));
}

TEST(Run, RowsStartAt2960hWhateverDataStartHolds) {
    // blank_program_image stores 295Fh; a row read from there would begin
    // with the byte in front of the rows (0) and shift every pixel.
    ProgramRun r = draw("vga", test::raw_picture(2, 1, 2, 8, 0, bytes({0x21, 0x22})));
    ASSERT_EQ(r.result.fault, "");
    EXPECT_EQ(screen_row(r.m(), 0, 3), bytes({0x21, 0x22, 0}));
}

TEST(Run, NoAdapterPrintsMessageAndHelpExitOne) {
    ProgramRun r = test::run_picture("none", picture8(16, 4));
    EXPECT_EQ(r.result.exit_code, 1);
    EXPECT_EQ(r.m().console(), std::string("No graphics card available\r\n") + test::help_printed());
    auto trace = r.trace({"int 10"});
    EXPECT_EQ(test::count_lines(trace, "int 10 ax=00"), 0u) << "no mode set";
}

TEST(Run, EgaRefusesEightBitPictureExitTwo) {
    ProgramRun r = test::run_picture("ega-10h", picture8(320, 200));
    EXPECT_EQ(r.result.exit_code, 2);
    EXPECT_EQ(r.m().console(), "Inappropriate video card.\r\n");
    EXPECT_EQ(test::count_lines(r.trace({"int 10"}), "int 10 ax=00"), 0u);
}

TEST(Run, SixteenColourPictureByDetectedAdapter) {
    // An EGA found in text mode draws in mode 10h, plane by plane; on the
    // other cards without a VGA BIOS the outcome is as before.
    auto px = pixels(200, 150);
    for (auto& v : px) v &= 15;
    const auto p = tools::make_picture(px, 200, 150, 4, 0, test::ramp_palette());
    ProgramRun ega = draw("ega", p);
    ASSERT_EQ(ega.result.fault, "");
    EXPECT_EQ(ega.result.exit_code, test::TEST_KEY.character);
    EXPECT_TRUE(has_line(ega.trace({"int 10"}), "int 10 ax=0010"));
    for (int y = 0; y < 150; ++y)
        for (int plane = 0; plane < 4; ++plane) {
            auto from = p.rows.begin() + y * 100 + plane * 25;
            ASSERT_EQ(test::plane_bytes(ega.m(), plane, uint16_t(y * 80), 25),
                      std::vector<uint8_t>(from, from + 25))
                << "row " << y << " plane " << plane;
        }

    struct Case { const char* adapter; int exit_code; const char* console; } cases[] = {
        {"cga", 2, "Inappropriate video card.\r\n"},
        {"hercules", 2, "Inappropriate video card.\r\n"},
        {"none", 1, nullptr},
    };
    for (const auto& c : cases) {
        ProgramRun r = test::run_picture(c.adapter, p);
        EXPECT_EQ(r.result.exit_code, c.exit_code) << c.adapter;
        EXPECT_EQ(r.m().console(), c.console ? std::string(c.console)
                                             : "No graphics card available\r\n" + test::help_printed())
            << c.adapter;
    }
}

TEST(Run, CgaOptionRefusesEightBitPicture) {
    ProgramRun r = test::run_picture("vga", picture8(16, 4), "/CGA");
    EXPECT_EQ(r.result.exit_code, 2);
    EXPECT_EQ(r.m().console(), "Inappropriate video card.\r\n");
    EXPECT_EQ(test::count_lines(r.trace({"int 10"}), "int 10 ax=00"), 0u);
}

TEST(Run, ProbeOnlyForLargeDeepPictures) {
    struct Case { int16_t width, height, bits; bool probe; } cases[] = {
        {320, 200, 8, false}, {321, 200, 8, true}, {320, 201, 8, true},
        {640, 480, 4, false}, {100, 100, 5, false}, {400, 100, 5, true},
    };
    for (const auto& c : cases) {
        auto p = test::raw_picture(c.width, c.height, c.width, c.bits, 0, {});
        ProgramRun r = test::run_picture("vga", p);
        EXPECT_EQ(r.result.fault, "");
        EXPECT_EQ(has_line(r.trace({"int 10"}), "int 10 ax=4F00"), c.probe)
            << c.width << "x" << c.height << "x" << c.bits;
    }
}

TEST(Run, ProbeAnswerReplacesDetectedAdapter) {
    // A CGA is detected, but a large 8-bit picture takes the probe's answer.
    ProgramRun r = test::run_picture("cga", test::raw_picture(400, 100, 400, 8, 0, {}));
    EXPECT_EQ(r.result.fault, "");
    EXPECT_EQ(r.result.exit_code, test::TEST_KEY.character);
    auto trace = r.trace({"int 10"});
    EXPECT_TRUE(has_line(trace, "int 10 ax=4F00"));
    EXPECT_TRUE(has_line(trace, "int 10 ax=0013"));
    EXPECT_FALSE(has_line(trace, "int 10 ax=0006"));
}

TEST(Run, DisplayOptionSkipsDetectionAndProbe) {
    auto p = test::raw_picture(640, 480, 640, 8, 0, {});
    ProgramRun r = test::run_picture("vga", p, "/VGA");
    auto trace = r.trace({"int 10"});
    EXPECT_FALSE(has_line(trace, "int 10 ax=1B00"));
    EXPECT_FALSE(has_line(trace, "int 10 ax=4F00"));
    EXPECT_TRUE(has_line(trace, "int 10 ax=0013"));
}

TEST(Run, LargePictureOnPlainVgaDrawsTopLeftOfMode13h) {
    ProgramRun r = draw("vga", picture8(640, 480));
    ASSERT_EQ(r.result.fault, "");
    EXPECT_TRUE(has_line(r.trace({"int 10"}), "int 10 ax=0013"));
    expect_rows_drawn(r.m(), 200, 320);
}

TEST(Run, WaitChoice) {
    // No wait, with fading on an 8-bit VGA picture: the fade-out follows the
    // fade-in directly, exit code 0, the key stays unread.
    ProgramRun r = test::run_picture("vga", picture8(8, 2), "/W00 /FAD");
    EXPECT_EQ(r.result.exit_code, 0);
    EXPECT_EQ(r.m().keys_waiting(), 1u);
    EXPECT_EQ(test::count_lines(r.trace({"out"}), "out 3C6 FF"), 1u + 2 * 256);

    // A key without a character code ends the wait with exit code 0.
    auto m = test::machine("vga");
    m->push_key({0, 0x3B});
    auto res = sim::run_picture_file(*m, test::picture_file(picture8(8, 2)), "");
    EXPECT_EQ(res.exit_code, 0);
    EXPECT_EQ(m->keys_waiting(), 0u);
}

TEST(Run, FadeOnlyWhereItApplies) {
    struct Case { const char* adapter; tools::Picture picture; const char* tail; bool fades; };
    auto one_bit = tools::make_picture(pixels(16, 2), 16, 2, 1, 0, test::ramp_palette());
    auto four_bit = tools::make_picture(pixels(16, 2), 16, 2, 4, 0, test::ramp_palette());
    Case cases[] = {
        {"vga", picture8(8, 2), "/FAD", true},
        {"vga", four_bit, "/FAD", true},
        {"vga", one_bit, "/FAD", false},
        {"vga", four_bit, "/EGA /FAD", false},
        {"vga", one_bit, "/CGA /FAD", false},
        {"vga", picture8(8, 2), "", false},
    };
    for (const auto& c : cases) {
        ProgramRun r = test::run_picture(c.adapter, c.picture, c.tail);
        EXPECT_EQ(r.result.exit_code, test::TEST_KEY.character) << c.adapter << " " << c.tail;
        // Each fade writes the PEL mask once per step.
        size_t masks = test::count_lines(r.trace({"out"}), "out 3C6 FF");
        size_t load = c.picture.bits_per_pixel > 4 ? 1 : 0;
        EXPECT_EQ(masks, load + (c.fades ? 512 : 0)) << c.adapter << " " << c.tail;
    }
}

// On a card without a VGA status port, 3DAh reads FFh: the retrace wait of
// the DAC load and of every fade step gives up after its read bound, the
// wait is polled to its bound only once, the DAC is still written every
// time, and the run ends with the key's code.
TEST(Run, RetraceWaitEndsOnCardWithoutStatusPort) {
    struct Case { const char* adapter; tools::Picture picture; std::string tail; size_t loads; };
    auto four_bit = tools::make_picture(pixels(2, 2), 2, 2, 4, 0, test::ramp_palette());
    std::vector<Case> cases = {
        // Detection, then the probe's answer VGA, mode 13h and the DAC load.
        {"hercules", picture8(640, 480), "", 1},
        {"hercules", four_bit, "/VGA /FAD", 512},
    };
    for (const char* adapter : {"none", "hercules"})
        for (const char* option : {"/VGA", "/PAR", "/OAK", "/ATI", "/TRI", "/TNG"})
            cases.push_back({adapter, picture8(2, 2), option, 1});
    for (const auto& c : cases) {
        ProgramRun r = test::run_picture(c.adapter, c.picture, c.tail);
        const std::string what = std::string(c.adapter) + " " + c.tail;
        EXPECT_EQ(r.result.fault, "") << what;
        EXPECT_EQ(r.result.exit_code, test::TEST_KEY.character) << what;
        // Counted from the first mode set on: the probes read 3DAh too.
        size_t status_reads = 0, masks = 0;
        bool mode_set = false;
        for (const pcsim::TraceEvent& e : r.m().trace()) {
            mode_set |= e.kind == pcsim::TraceEvent::SERVICE && e.vector == 0x10 && (e.ax >> 8) == 0x00;
            status_reads += mode_set && e.kind == pcsim::TraceEvent::IN8 && e.port == 0x3DA;
            masks += e.kind == pcsim::TraceEvent::OUT8 && e.port == 0x3C6 && e.value == 0xFF;
        }
        EXPECT_EQ(status_reads, RETRACE_WAIT_READS) << what;
        EXPECT_EQ(masks, c.loads) << what;
    }
}

// The DAC values of every load through the ports, in order: loads[n][3i + c].
std::vector<std::vector<uint8_t>> dac_loads(const std::vector<std::string>& trace) {
    std::vector<std::vector<uint8_t>> loads;
    for (const std::string& l : trace) {
        if (l == "out 3C6 FF") loads.emplace_back();
        else if (l.compare(0, 8, "out 3C9 ") == 0 && !loads.empty())
            loads.back().push_back(uint8_t(std::stoi(l.substr(8), nullptr, 16)));
    }
    return loads;
}

TEST(Run, FadedPictureShowsBlackThenEveryFadeStep) {
    // Whole runs, so that the mode set-up, the drawing and the fades follow
    // one another with their storage in use: the mode set-up loads black,
    // fade-in step k shows the palette less 255 - k, fade-out step k the
    // palette less k, each component >> 2.
    struct Case { const char* adapter; tools::Picture picture; const char* tail; bool port_load; };
    auto four_bit = tools::make_picture(pixels(16, 2), 16, 2, 4, 2, test::ramp_palette());
    const Case cases[] = {
        {"vga", picture8(8, 2), "/W00 /FAD", true},        // mode 13h
        {"vga", four_bit, "/W00 /FAD", false},             // mode 12h, BIOS load
        {"vesa", picture8(640, 8), "/W00 /FAD", true},     // probe, VESA table
    };
    const auto pal = test::ramp_palette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter + std::string(" ") + std::to_string(c.picture.bits_per_pixel));
        ProgramRun r = test::run_picture(c.adapter, c.picture, c.tail);
        ASSERT_EQ(r.result.fault, "");
        auto loads = dac_loads(r.trace({"out"}));
        if (c.port_load) {
            ASSERT_FALSE(loads.empty());
            EXPECT_EQ(loads.front(), std::vector<uint8_t>(768, 0)) << "the mode set-up loads black";
            loads.erase(loads.begin());
        } else {
            for (const std::string& l : r.trace({"int 10 ax=1010"}))
                EXPECT_NE(l.find("cx=0000 dx=0000"), std::string::npos) << l;
        }
        ASSERT_EQ(loads.size(), 512u);
        const int count = c.picture.bits_per_pixel == 4 ? 16 : 256;
        for (int k = 0; k < 256; ++k) {
            std::vector<uint8_t> in(3 * count), out(3 * count);
            for (int i = 0; i < 3 * count; ++i) {
                in[i] = uint8_t(std::max(0, pal[i] - (255 - k)) >> 2);
                out[i] = uint8_t(std::max(0, pal[i] - k) >> 2);
            }
            ASSERT_EQ(loads[k], in) << "fade-in step " << k;
            ASSERT_EQ(loads[256 + k], out) << "fade-out step " << k;
        }
    }
}

// ---------------------------------------------------------------- the drawing loop

TEST(Drawing, HeightZeroDrawsNothing) {
    auto p = picture8(16, 3);
    p.height = 0;
    ProgramRun r = draw("vga", p);
    ASSERT_EQ(r.result.fault, "");
    EXPECT_EQ(r.result.exit_code, test::TEST_KEY.character);
    EXPECT_EQ(screen_row(r.m(), 0, 16), std::vector<uint8_t>(16, 0));
}

TEST(Drawing, StopsAtScreensLastRow) {
    // 250 rows with "/VGA": rows 0-199 drawn.  The file holds only the
    // first 200 rows, so reading a further one would fault.
    auto p = picture8(32, 200);
    p.height = 250;
    ProgramRun r = draw("vga", p, "/VGA");
    ASSERT_EQ(r.result.fault, "");
    expect_rows_drawn(r.m(), 200, 32);

    // A height with its top bit set is a large unsigned count.
    auto q = picture8(32, 200, 0);
    q.height = int16_t(0x8000);
    ProgramRun s = draw("vga", q);
    ASSERT_EQ(s.result.fault, "");
    EXPECT_TRUE(has_line(s.trace({"int 10"}), "int 10 ax=0013"));
    expect_rows_drawn(s.m(), 200, 32);
}

TEST(Drawing, WideRowsClipToScreenAndMoveOnByTheirLength) {
    for (uint16_t encoding : {0, 2}) {
        ProgramRun r = draw("vga", picture8(400, 10, encoding), "/VGA");
        ASSERT_EQ(r.result.fault, "");
        expect_rows_drawn(r.m(), 10, 320);
        EXPECT_EQ(screen_row(r.m(), 10, 320), std::vector<uint8_t>(320, 0));
    }
}

TEST(Drawing, RowsBeyond64KAreDrawnToTheLastRow) {
    // Every pixel C0h or more and unlike its neighbour: two bytes each, so
    // 128,000 bytes of run-length rows; and raw rows of 330 bytes (66,000).
    std::vector<uint8_t> px(320 * 200);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(0xC0 + (i * 7 + i / 320) % 64);
    auto rle = tools::make_picture(px, 320, 200, 8, 2, test::ramp_palette());
    ASSERT_GT(rle.rows.size(), 65536u);
    auto raw = tools::make_picture(px, 320, 200, 8, 0, test::ramp_palette());
    raw.bytes_per_row = 330;
    raw.rows = tools::encode_rows(px, 320, 200, 8, 330, 0);
    ASSERT_GT(raw.rows.size(), 65536u);
    for (const auto& p : {rle, raw}) {
        ProgramRun r = draw("vga", p);
        ASSERT_EQ(r.result.fault, "");
        for (int y : {0, 1, 150, 198, 199})
            EXPECT_EQ(screen_row(r.m(), y, 320),
                      std::vector<uint8_t>(px.begin() + y * 320, px.begin() + (y + 1) * 320))
                << "row " << y << " encoding " << p.encoding;
    }
}

TEST(Drawing, FileCutShortReadsNothingBehindTheImage) {
    for (uint16_t encoding : {0, 2}) {
        auto p = picture8(100, 50, encoding);
        // The rows of the first 20 rows plus a part of row 20.
        size_t keep = 0;
        {
            auto head = tools::encode_rows(pixels(100, 20), 100, 20, 8, 100, encoding);
            keep = head.size() + 5;
        }
        p.rows.resize(keep);
        ProgramRun r = draw("vga", p);
        ASSERT_EQ(r.result.fault, "") << "encoding " << encoding;
        EXPECT_EQ(r.result.exit_code, test::TEST_KEY.character);
        expect_rows_drawn(r.m(), 20, 100);
        EXPECT_EQ(screen_row(r.m(), 21, 100), std::vector<uint8_t>(100, 0));
    }
}

TEST(Drawing, HeightLargerThanRowsStoredStopsAtImageEnd) {
    auto p = picture8(64, 10, 0);
    p.height = 100;
    ProgramRun r = draw("vga", p);
    ASSERT_EQ(r.result.fault, "");
    expect_rows_drawn(r.m(), 10, 64);
    EXPECT_EQ(screen_row(r.m(), 10, 64), std::vector<uint8_t>(64, 0));
}

TEST(Drawing, NegativeRawRowLengthReadsNothingBehindImage) {
    // bytes_per_row -2: clip is negative, nothing is stored, and the read
    // position never passes the image's end.
    ProgramRun r = draw("vga", test::raw_picture(8, 100, -2, 8, 0, bytes({1, 2, 3, 4})));
    EXPECT_EQ(r.result.fault, "");
    EXPECT_EQ(r.result.exit_code, test::TEST_KEY.character);
    EXPECT_EQ(screen_row(r.m(), 0, 8), std::vector<uint8_t>(8, 0));
    // A negative bits_per_pixel takes the four-plane path with a negative
    // row length.
    ProgramRun s = draw("vga", test::raw_picture(16, 100, 2, -1, 0, std::vector<uint8_t>(64, 0x5A)));
    EXPECT_EQ(s.result.fault, "");
    EXPECT_EQ(s.result.exit_code, test::TEST_KEY.character);
    EXPECT_TRUE(has_line(s.trace({"int 10"}), "int 10 ax=0012"));
}

// A 16-colour picture on VGA mode 12h: per row map masks 1, 2, 4, 8, each
// followed by the plane's write, then 0Fh.
TEST(Drawing, PlanarRowsWritePlanesInOrder) {
    auto px = pixels(200, 3);
    for (auto& v : px) v &= 15;
    auto p = tools::make_picture(px, 200, 3, 4, 0, test::ramp_palette());
    ASSERT_EQ(p.rows.size(), 3u * 100);
    ProgramRun r = draw("vga", p);
    ASSERT_EQ(r.result.fault, "");
    EXPECT_TRUE(has_line(r.trace({"int 10"}), "int 10 ax=0012"));
    auto masks = r.trace({"out 3C4", "out 3C5"});
    std::vector<std::string> one_row = {"out 3C4 02", "out 3C5 01", "out 3C4 02", "out 3C5 02",
                                        "out 3C4 02", "out 3C5 04", "out 3C4 02", "out 3C5 08",
                                        "out 3C4 02", "out 3C5 0F"};
    std::vector<std::string> expect;
    for (int y = 0; y < 3; ++y) expect.insert(expect.end(), one_row.begin(), one_row.end());
    EXPECT_EQ(masks, expect);
    for (int y = 0; y < 3; ++y)
        for (int plane = 0; plane < 4; ++plane) {
            std::vector<uint8_t> stored(p.rows.begin() + y * 100 + plane * 25,
                                        p.rows.begin() + y * 100 + plane * 25 + 25);
            stored.push_back(0);
            EXPECT_EQ(test::plane_bytes(r.m(), plane, uint16_t(y * 80), 26), stored)
                << "row " << y << " plane " << plane;
        }
}

TEST(Drawing, PlanarRowsWiderThanScreenClipTo80) {
    // 700 pixels: 88 bytes a plane, 80 stored, raw rows 352 bytes apart.
    std::vector<uint8_t> rows(2 * 352);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 3 + 1);
    ProgramRun r = draw("vga", test::raw_picture(700, 2, 0, 4, 0, rows));
    ASSERT_EQ(r.result.fault, "");
    for (int y = 0; y < 2; ++y)
        for (int plane = 0; plane < 4; ++plane) {
            auto start = rows.begin() + y * 352 + plane * 88;
            EXPECT_EQ(test::plane_bytes(r.m(), plane, uint16_t(y * 80), 80),
                      std::vector<uint8_t>(start, start + 80))
                << "row " << y << " plane " << plane;
        }
}

TEST(Drawing, PlaneCountFollowsBitsPerPixel) {
    struct Case { int16_t bits; std::vector<std::string> masks; } cases[] = {
        {2, {"01", "02", "0F"}},
        {3, {"01", "02", "04", "0F"}},
        {0, {"01", "02", "04", "08", "0F"}},
    };
    for (const auto& c : cases) {
        // Run-length planes of 2 bytes each: C2h 11h, C2h 22h, ...
        std::vector<uint8_t> rows;
        for (int plane = 0; plane < 4; ++plane) rows.insert(rows.end(), {0xC2, uint8_t(0x11 * (plane + 1))});
        ProgramRun r = draw("vga", test::raw_picture(16, 1, 0, c.bits, 2, rows));
        ASSERT_EQ(r.result.fault, "");
        std::vector<std::string> expect;
        for (const auto& m : c.masks) expect.insert(expect.end(), {"out 3C4 02", "out 3C5 " + m});
        EXPECT_EQ(r.trace({"out 3C4", "out 3C5"}), expect) << "bits " << c.bits;
        const int planes = int(c.masks.size()) - 1;
        for (int plane = 0; plane < 4; ++plane) {
            uint8_t v = plane < planes ? uint8_t(0x11 * (plane + 1)) : 0;
            EXPECT_EQ(test::plane_bytes(r.m(), plane, 0, 3), bytes({v, v, 0}))
                << "bits " << c.bits << " plane " << plane;
        }
    }
}

TEST(Drawing, PlanarRunLengthPlanesFollowEachOther) {
    // Two planes of 3 bytes: C3h FFh for plane 0, 01h 02h 03h for plane 1;
    // the second row begins 5 bytes on.
    auto rows = bytes({0xC3, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xC3, 0x07});
    ProgramRun r = draw("vga", test::raw_picture(24, 2, 0, 2, 2, rows));
    ASSERT_EQ(r.result.fault, "");
    EXPECT_EQ(test::plane_bytes(r.m(), 0, 0, 3), bytes({0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(test::plane_bytes(r.m(), 1, 0, 3), bytes({0x01, 0x02, 0x03}));
    EXPECT_EQ(test::plane_bytes(r.m(), 0, 80, 3), bytes({0x04, 0x05, 0x06}));
    EXPECT_EQ(test::plane_bytes(r.m(), 1, 80, 3), bytes({0x07, 0x07, 0x07}));
}

TEST(Drawing, ZeroBitsReadsEveryRowFromTheSameBytes) {
    auto rows = bytes({0x10, 0x11, 0x20, 0x21, 0x30, 0x31, 0x40, 0x41});
    ProgramRun r = draw("vga", test::raw_picture(16, 3, 0, 0, 0, rows));
    ASSERT_EQ(r.result.fault, "");
    for (int y = 0; y < 3; ++y)
        for (int plane = 0; plane < 4; ++plane)
            EXPECT_EQ(test::plane_bytes(r.m(), plane, uint16_t(y * 80), 2),
                      bytes({0x10 * (plane + 1), 0x10 * (plane + 1) + 1}));
}

TEST(Drawing, OneBitOnCgaInterleavesRowsAndClipsTo80) {
    // 704 pixels: 88 bytes a row, 80 stored.
    std::vector<uint8_t> rows(3 * 88);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i + 1);
    ProgramRun r = draw("cga", test::raw_picture(704, 3, 88, 1, 0, rows));
    ASSERT_EQ(r.result.fault, "");
    EXPECT_TRUE(has_line(r.trace({"int 10"}), "int 10 ax=0006"));
    EXPECT_EQ(r.trace({"out 3C4"}).size(), 0u) << "no map mask for one-bit rows";
    const uint32_t starts[3] = {0xB8000, 0xBA000, 0xB8050};
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(test::memory(r.m(), starts[y], 80),
                  std::vector<uint8_t>(rows.begin() + y * 88, rows.begin() + y * 88 + 80));
    EXPECT_EQ(test::memory(r.m(), 0xBA000 + 80, 1), bytes({0})) << "row 1 cut at 80 bytes";
}

TEST(Drawing, OneBitOnHercules) {
    std::vector<uint8_t> rows(5 * 90);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 5 + 3);
    ProgramRun r = draw("hercules", test::raw_picture(720, 5, 90, 1, 0, rows));
    ASSERT_EQ(r.result.fault, "");
    const uint32_t starts[5] = {0xB0000, 0xB2000, 0xB4000, 0xB6000, 0xB005A};
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(test::memory(r.m(), starts[y], 90),
                  std::vector<uint8_t>(rows.begin() + y * 90, rows.begin() + y * 90 + 90))
            << "row " << y;
}

}  // namespace
