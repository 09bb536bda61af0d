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
    DosboxRun plain = selfpic_run(exe, "", "m13"), kept = selfpic_run(exe, "/DIS", "m13");
    plain.keys = kept.keys = "x";
    const std::vector<Shown> shown = show_all({plain, kept}, 'x');
    for (const Shown& s : shown) {
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.result.key_waiting, 0) << "the key that ended the wait was taken out of the buffer";
    }
    const Screen& text = shown[0].screen;
    EXPECT_EQ(text.mode, 0x03);
    const Screen& graphics = shown[1].screen;
    EXPECT_EQ(graphics.mode, 0x13);
    EXPECT_EQ(compare_screen(graphics, px, 160, 90), "");
    EXPECT_EQ(compare_dac(graphics, picture.palette), "");
}

TEST(DosboxOptions, OneSecondWaitIgnoresKeysWithoutKeyOption) {
    const Picture picture = make_picture(std::vector<uint8_t>(4, 0), 2, 2, 8, 2, random_palette(54));
    const std::vector<uint8_t> exe = picture_exe(picture);
    // TIMEEXEC times each run in DOSBox's own clock, which the tick that
    // counts the wait also follows, so a busy host does not change the
    // figure.
    DosboxRun none = selfpic_run(exe, "/W00"), one = selfpic_run(exe, "/W01");
    none.command = "TIMEEXEC SELFPIC.EXE /W00";
    one.command = "TIMEEXEC SELFPIC.EXE /W01";
    none.keys = one.keys = "q";
    const std::vector<Result> results = run_all({none, one});
    double seconds[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const Result& result = results[i];
        ASSERT_EQ(result.error, "");
        const size_t at = result.console.find("PIT_CLOCKS=");
        ASSERT_NE(at, std::string::npos) << result.console;
        EXPECT_NE(result.console.find(" EXIT=0\r\n", at), std::string::npos) << result.console;
        seconds[i] = std::stod(result.console.substr(at + 11)) / 1193182.0;
        EXPECT_EQ(result.key_waiting, 1);
        EXPECT_EQ(result.key_code, 'q');
    }
    // 17 to 18 periods of the 18.2 Hz tick more than no wait.
    const double waited = seconds[1] - seconds[0];
    EXPECT_GE(waited, 0.9);
    EXPECT_LE(waited, 1.1);
}

TEST(DosboxOptions, FadeInMode12hWritesOnlyTheSixteenEntries) {
    const std::vector<uint8_t> px = run_pixels(55, 640, 480, 4, 12);
    const Picture picture = make_picture(px, 640, 480, 4, 2, random_palette(56));
    const std::vector<uint8_t> exe = picture_exe(picture);
    const std::vector<Shown> shown = show_all(
        {selfpic_run(exe, "/W00 /DIS", "planar"), selfpic_run(exe, "/FAD /W00 /DIS", "planar")});
    for (const Shown& s : shown) {
        ASSERT_TRUE(s.ok);
        const Screen& screen = s.screen;
        EXPECT_EQ(screen.mode, 0x12);
        EXPECT_EQ(compare_screen(screen, px, 640, 480), "");
        ASSERT_TRUE(screen.is_vga);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(screen.attribute_palette[k] & 0x3F, k) << "register " << k;
    }
    const Screen &plain = shown[0].screen, &faded = shown[1].screen;
    EXPECT_EQ(compare_dac(plain, picture.palette, 16), "");
    EXPECT_EQ(compare_dac(faded, std::array<uint8_t, 768>{}, 16), "") << "faded out";
    // The entries above 15 keep what the mode set them to, with or without
    // fading; the mode's defaults are not all black.
    int changed = 0, first_changed = -1;
    bool any_colour = false;
    for (int k = 16; k < 256; ++k) {
        bool same = true;
        for (int c = 0; c < 3; ++c) {
            same = same && faded.dac[3 * k + c] == plain.dac[3 * k + c];
            any_colour = any_colour || plain.dac[3 * k + c] != 0;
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

    const std::vector<Shown> shown = show_all({
        selfpic_run(cga_exe, "/CGA /DIS /W00", "cga", "cga"),
        selfpic_run(cga_exe, "/CGA /W00", "cga", "cga"),
        selfpic_run(herc_exe, "/HER /DIS /W00", "herc", "hercules"),
        selfpic_run(herc_exe, "/HER /W00", "herc", "hercules"),
    });
    for (const Shown& s : shown) ASSERT_TRUE(s.ok);
    EXPECT_EQ(shown[0].screen.mode, 0x06);
    EXPECT_EQ(compare_screen(shown[0].screen, cga_px, 640, 200), "");
    EXPECT_EQ(shown[1].screen.mode, 0x03);
    // DOSBox's Hercules BIOS knows no graphics mode: the program programs
    // the card itself and the BIOS mode byte stays 07h, so only the memory
    // tells the picture from the text mode.
    EXPECT_EQ(compare_screen(shown[2].screen, herc_px, 720, 348), "");
    EXPECT_EQ(shown[3].screen.mode, 0x07);
    // Back in text mode the first 16 KB hold blanks of attribute 07h.
    const std::vector<uint8_t>& text = shown[3].result.dump;
    size_t not_blank = 0;
    for (size_t at = 1; at + 1 < 1 + 0x4000; at += 2)
        if (text[at] != 0x20 || text[at + 1] != 0x07) ++not_blank;
    EXPECT_EQ(not_blank, 0u) << "words of the text page that are not 0720h";
}
