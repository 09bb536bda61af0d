// The real program's command line in DOSBox: the version banner and the
// help text, the key wait and the return to text mode, the timed wait,
// fading in the 16-colour mode, and the CGA and Hercules displays, which
// DOSBox's detection never finds (it backs A000h with memory on every
// machine) and which their options choose.
//
// Covered elsewhere: a key that ends a "/Wnn /KEY" wait and stays in the
// buffer, "/DIS" with a key wait, and fading of a 256-colour picture
// (vga_test).
#include <gtest/gtest.h>

#include "dosbox/harness.h"

using namespace dosbox;
using selfpic::tools::make_picture;
using selfpic::tools::Picture;

namespace {

const char HELP[] =
    "       Command line display overrides:\r\n"
    "       /CGA - CGA card\r\n"
    "       /EGA - EGA card\r\n"
    "       /VGA - VGA and super VGA cards\r\n"
    "       /HER - Hercules monochrome card\r\n"
    "       /PAR - Paradise super VGA 640 by 480 - 512K or better\r\n"
    "       /OAK - Oak Technologies super VGA 640 by 480 - 512K or better\r\n"
    "       /ATI - ATI super VGA 640 by 480 - 512K or better\r\n"
    "       /TRI - Trident 8900 super VGA 640 by 480 - 512K or better\r\n"
    "       /TNG - Tseng Labs 4000 super VGA 640 by 480 - 512K or better\r\n"
    "       /VSA - VESA 640 by 480 - 512K or better\r\n"
    "       /VER - Displays version information\r\n"
    "       /DIS - Disables return to text mode\r\n"
    "       /Wnn - Wait nn seconds (00-99) and then exit\r\n"
    "       /KEY - Allows /Wnn switch to be interrupted by a keypress\r\n"
    "       /FAD - Fade in and out (VGA only)\r\n";
const char BANNER[] =
    "Palimoor self-displaying picture, version 1.5, by Quillfen\r\n"
    "Quillfen, 14 Harrow Lane, Eastbridge EB4 7QT\r\n";

// Runs of random lengths of colours below 2^bits.
std::vector<uint8_t> run_pixels(uint32_t seed, int width, int height, int bits, int longest) {
    Random random(seed);
    std::vector<uint8_t> px(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < px.size();) {
        const int length = 1 + static_cast<int>(random.next() % longest);
        const uint8_t colour = static_cast<uint8_t>(random.next() & ((1u << bits) - 1));
        for (int n = 0; n < length && i < px.size(); ++n) px[i++] = colour;
    }
    return px;
}

DosboxRun selfpic_run(const std::vector<uint8_t>& exe, const std::string& options) {
    DosboxRun r;
    r.files = {{"SELFPIC.EXE", exe}};
    r.command = "SELFPIC" + (options.empty() ? "" : " " + options);
    return r;
}

}  // namespace

TEST(DosboxOptions, VersionAndHelpPrintTheirTextsAndEndAtOnce) {
    const Picture picture = make_picture(std::vector<uint8_t>(4, 1), 2, 2, 8, 2, random_palette(51));
    const std::vector<uint8_t> exe = picture_exe(picture);
    struct Case {
        const char* options;
        std::string console;
    };
    const Case cases[] = {
        {"/VER", BANNER},
        {"?", std::string(HELP) + BANNER},
        {"/ver /CGA", BANNER},               // ends at once: the /CGA is never read
        {"/DIS ? /VER", std::string(HELP) + BANNER},  // the "?" ends the scan
    };
    std::vector<DosboxRun> runs;
    for (const Case& c : cases) {
        DosboxRun r = selfpic_run(exe, c.options);
        r.keys = "z";    // the program reads no key
        r.dump = "cga";  // only for the mode byte: the display is not touched
        runs.push_back(r);
    }
    const std::vector<Result> results = run_all(runs);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].command);
        ASSERT_EQ(results[i].error, "");
        EXPECT_EQ(results[i].console, cases[i].console);
        EXPECT_EQ(results[i].exit_code, 0);
        EXPECT_EQ(results[i].key_waiting, 1);
        EXPECT_EQ(results[i].key_code, 'z');
        ASSERT_FALSE(results[i].dump.empty());
        EXPECT_EQ(results[i].dump[0], 0x03) << "the display mode changed";
    }
}

TEST(DosboxOptions, KeyEndsTheWaitAndTextModeReturnsUnlessDisabled) {
    const std::vector<uint8_t> px = run_pixels(52, 160, 90, 8, 20);
    const Picture picture = make_picture(px, 160, 90, 8, 2, random_palette(53));
    const std::vector<uint8_t> exe = picture_exe(picture);
    DosboxRun plain = selfpic_run(exe, ""), kept = selfpic_run(exe, "/DIS");
    plain.keys = "x";
    kept.keys = "x";
    plain.dump = kept.dump = "m13";
    const std::vector<Result> results = run_all({plain, kept});
    for (const Result& result : results) {
        ASSERT_EQ(result.error, "");
        EXPECT_EQ(result.exit_code, 'x');
        EXPECT_EQ(result.console, "");
        EXPECT_EQ(result.key_waiting, 0) << "the key that ended the wait was taken out of the buffer";
    }
    const Screen text = decode_dump("m13", results[0].dump);
    ASSERT_EQ(text.error, "");
    EXPECT_EQ(text.mode, 0x03);
    const Screen graphics = decode_dump("m13", results[1].dump);
    ASSERT_EQ(graphics.error, "");
    EXPECT_EQ(graphics.mode, 0x13);
    EXPECT_EQ(compare_screen(graphics, px, 160, 90), "");
    EXPECT_EQ(compare_dac(graphics, picture.palette), "");
}

TEST(DosboxOptions, OneSecondWaitIgnoresKeysWithoutKeyOption) {
    const Picture picture = make_picture(std::vector<uint8_t>(4, 0), 2, 2, 8, 2, random_palette(54));
    const std::vector<uint8_t> exe = picture_exe(picture);
    DosboxRun none = selfpic_run(exe, "/W00"), one = selfpic_run(exe, "/W01");
    none.keys = one.keys = "q";
    const std::vector<Result> results = run_all({none, one});
    for (const Result& result : results) {
        ASSERT_EQ(result.error, "");
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.key_waiting, 1);
        EXPECT_EQ(result.key_code, 'q');
    }
    // 18 ticks of DOSBox's real-time timer: about 0.99 s more than no wait.
    const double waited = results[1].seconds - results[0].seconds;
    EXPECT_GE(waited, 0.9);
    EXPECT_LE(waited, 2.5);
}

TEST(DosboxOptions, FadeInMode12hWritesOnlyTheSixteenEntries) {
    const std::vector<uint8_t> px = run_pixels(55, 640, 480, 4, 12);
    const Picture picture = make_picture(px, 640, 480, 4, 2, random_palette(56));
    const std::vector<uint8_t> exe = picture_exe(picture);
    DosboxRun plain = selfpic_run(exe, "/W00 /DIS"), faded = selfpic_run(exe, "/FAD /W00 /DIS");
    plain.dump = faded.dump = "planar";
    const std::vector<Result> results = run_all({plain, faded});
    std::vector<Screen> screens;
    for (const Result& result : results) {
        ASSERT_EQ(result.error, "");
        EXPECT_EQ(result.exit_code, 0);
        screens.push_back(decode_dump("planar", result.dump));
        const Screen& screen = screens.back();
        ASSERT_EQ(screen.error, "");
        EXPECT_EQ(screen.mode, 0x12);
        EXPECT_EQ(compare_screen(screen, px, 640, 480), "");
        ASSERT_TRUE(screen.is_vga);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(screen.attribute_palette[k] & 0x3F, k) << "register " << k;
    }
    EXPECT_EQ(compare_dac(screens[0], picture.palette, 16), "");
    EXPECT_EQ(compare_dac(screens[1], std::array<uint8_t, 768>{}, 16), "") << "faded out";
    // The entries above 15 keep what the mode set them to, with or without
    // fading; the mode's defaults are not all black.
    int changed = 0, first_changed = -1;
    bool any_colour = false;
    for (int k = 16; k < 256; ++k) {
        bool same = true;
        for (int c = 0; c < 3; ++c) {
            same = same && screens[1].dac[3 * k + c] == screens[0].dac[3 * k + c];
            any_colour = any_colour || screens[0].dac[3 * k + c] != 0;
        }
        if (!same && changed++ == 0) first_changed = k;
    }
    EXPECT_EQ(changed, 0) << "DAC entries above 15 changed by the fades, the first " << first_changed;
    EXPECT_TRUE(any_colour);
}

TEST(DosboxOptions, CgaAndHerculesShowOneBitPictures) {
    const std::vector<uint8_t> cga_px = run_pixels(57, 640, 200, 1, 30);
    const Picture cga = make_picture(cga_px, 640, 200, 1, 2, random_palette(58));
    const std::vector<uint8_t> herc_px = run_pixels(59, 720, 348, 1, 30);
    const Picture herc = make_picture(herc_px, 720, 348, 1, 2, random_palette(60));
    const std::vector<uint8_t> cga_exe = picture_exe(cga), herc_exe = picture_exe(herc);

    std::vector<DosboxRun> runs = {
        selfpic_run(cga_exe, "/CGA /DIS /W00"),
        selfpic_run(cga_exe, "/CGA /W00"),
        selfpic_run(herc_exe, "/HER /DIS /W00"),
        selfpic_run(herc_exe, "/HER /W00"),
    };
    runs[0].machine = runs[1].machine = "cga";
    runs[0].dump = runs[1].dump = "cga";
    runs[2].machine = runs[3].machine = "hercules";
    runs[2].dump = runs[3].dump = "herc";
    const std::vector<Result> results = run_all(runs);
    std::vector<Screen> screens;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].machine + ": " + runs[i].command);
        ASSERT_EQ(results[i].error, "");
        EXPECT_EQ(results[i].exit_code, 0);
        EXPECT_EQ(results[i].console, "");
        screens.push_back(decode_dump(runs[i].dump, results[i].dump));
        ASSERT_EQ(screens.back().error, "");
    }
    EXPECT_EQ(screens[0].mode, 0x06);
    EXPECT_EQ(compare_screen(screens[0], cga_px, 640, 200), "");
    EXPECT_EQ(screens[1].mode, 0x03);
    // DOSBox's Hercules BIOS knows no graphics mode: the program programs
    // the card itself and the BIOS mode byte stays 07h, so only the memory
    // tells the picture from the text mode.
    EXPECT_EQ(compare_screen(screens[2], herc_px, 720, 348), "");
    EXPECT_EQ(screens[3].mode, 0x07);
    // Back in text mode the first 16 KB hold blanks of attribute 07h.
    const std::vector<uint8_t>& text = results[3].dump;
    size_t not_blank = 0;
    for (size_t at = 1; at + 1 < 1 + 0x4000; at += 2)
        if (text[at] != 0x20 || text[at + 1] != 0x07) ++not_blank;
    EXPECT_EQ(not_blank, 0u) << "words of the text page that are not 0720h";
}
