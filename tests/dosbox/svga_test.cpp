// The real program on DOSBox's super-VGA machines: the chipset probe's
// choice for a large 256-colour picture (VESA 101h, Tseng 2Eh, Paradise
// 5Fh, or plain VGA), the banked drawing across the 64 KB bank ends, and
// the super-VGA options, which choose their chipset for 256-colour
// pictures only.  Every pixel and every DAC entry is compared.
//
// DOSBox emulates no ATI, Trident or Oak chipset, so their bank
// sequences are not run here; what is shown for them is that their options
// choose VGA for a 16-colour picture.
#include <gtest/gtest.h>

#include "dosbox/harness.h"

using namespace dosbox;
using selfpic::tools::make_picture;
using selfpic::tools::Picture;

namespace {

// In the 640x480x256 modes rows 102, 204, 307 and 409 run past the end of
// their bank; the next bank begins at their columns 256, 512, 128 and 384.
//
// A 256-colour picture of runs of random lengths over a banded background,
// so that lone bytes, runs and coded bytes of C0h and up all occur.  At
// their bank ends the straddling rows carry a run across it (row 102, the
// one that a 320x200 picture reaches too), lone literal bytes (204), a run
// that ends on the bank's last byte with the next one starting on the new
// bank's first (307), and lone coded bytes of C0h and up (409).
std::vector<uint8_t> banked_pixels(uint32_t seed, int width, int height) {
    Random random(seed);
    std::vector<uint8_t> px(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width;) {
            const int length = 1 + static_cast<int>(random.next() % 40);
            const uint8_t colour =
                static_cast<uint8_t>((y / 16) * 37 + (x / 32) * 11 + (random.next() & 7));
            for (int n = 0; n < length && x < width; ++n) px[static_cast<size_t>(y) * width + x++] = colour;
        }
    auto set = [&](int y, int x, uint8_t colour) {
        if (y < height && x >= 0 && x < width) px[static_cast<size_t>(y) * width + x] = colour;
    };
    for (int x = 236; x < 277; ++x) set(102, x, 0xC7);
    for (int x = 500; x < 525; ++x) set(204, x, static_cast<uint8_t>(0x10 + (x & 7)));
    for (int x = 100; x < 128; ++x) set(307, x, 0x33);
    for (int x = 128; x < 161; ++x) set(307, x, 0x44);
    for (int x = 370; x < 401; ++x) set(409, x, static_cast<uint8_t>(0xC0 + (x & 15)));
    return px;
}

// A picture and the pixels it was made from.
struct Drawn {
    const Picture* picture;
    const std::vector<uint8_t>* pixels;
};

}  // namespace

TEST(DosboxSvga, ProbeAndOptionsChooseTheDisplay) {
    const std::vector<uint8_t> large_px = banked_pixels(41, 640, 480);
    const Picture large = make_picture(large_px, 640, 480, 8, 2, random_palette(42));
    const std::vector<uint8_t> small_px = banked_pixels(43, 320, 200);
    const Picture small = make_picture(small_px, 320, 200, 8, 2, random_palette(44));
    const std::vector<uint8_t> planar_px = run_pixels(45, 640, 480, 4);
    const Picture planar = make_picture(planar_px, 640, 480, 4, 2, random_palette(46));

    const std::vector<uint8_t> large_exe = picture_exe(large), small_exe = picture_exe(small),
                               planar_exe = picture_exe(planar);
    const Drawn large_drawn{&large, &large_px}, small_drawn{&small, &small_px},
        planar_drawn{&planar, &planar_px};

    struct Case {
        const char* machine;
        const char* options;  // besides "/DIS /W00", which choose no display
        Drawn drawn;
        const std::vector<uint8_t>* exe;
        const char* dump;
        int mode;  // the BIOS mode byte after the run
    };
    const Case cases[] = {
        // No display option: the probe decides for the 640x480 picture.
        // DOSBox's BIOS reports VBE mode 101h as its own mode number 69h.
        {"svga_s3", "", large_drawn, &large_exe, "vesa", 0x69},
        {"vesa_oldvbe", "", large_drawn, &large_exe, "vesa", 0x69},
        {"svga_et4000", "", large_drawn, &large_exe, "tseng", 0x2E},
        {"svga_paradise", "", large_drawn, &large_exe, "paradise", 0x5F},
        // The ET3000 answers the attribute controller test but not the CRT
        // controller one: plain VGA, the top-left 320x200 in mode 13h.
        {"svga_et3000", "", large_drawn, &large_exe, "m13", 0x13},
        // An option forces its chipset for a picture that fits 320x200.
        {"svga_et4000", "/TNG", small_drawn, &small_exe, "tseng", 0x2E},
        {"svga_paradise", "/PAR", small_drawn, &small_exe, "paradise", 0x5F},
        {"svga_s3", "/VSA", small_drawn, &small_exe, "vesa", 0x69},
        // For a 16-colour picture every super-VGA option means VGA, mode 12h,
        // also where the chipset is there to be chosen.
        {"svga_paradise", "/PAR", planar_drawn, &planar_exe, "planar", 0x12},
        {"vgaonly", "/ATI", planar_drawn, &planar_exe, "planar", 0x12},
        {"vgaonly", "/TRI", planar_drawn, &planar_exe, "planar", 0x12},
        {"svga_et4000", "/TNG", planar_drawn, &planar_exe, "planar", 0x12},
        {"vgaonly", "/OAK", planar_drawn, &planar_exe, "planar", 0x12},
        {"svga_s3", "/VSA", planar_drawn, &planar_exe, "planar", 0x12},
    };

    std::vector<DosboxRun> runs;
    for (const Case& c : cases)
        runs.push_back(selfpic_run(*c.exe, std::string(c.options) + (*c.options ? " " : "") + "/DIS /W00",
                                   c.dump, c.machine));
    const std::vector<Result> results = run_all(runs);

    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.machine) + ": " + runs[i].command + ", " +
                     std::to_string(c.drawn.picture->width) + "x" +
                     std::to_string(c.drawn.picture->height) + "x" +
                     std::to_string(c.drawn.picture->bits_per_pixel));
        const Shown shown = check_shown(runs[i], results[i]);
        ASSERT_TRUE(shown.ok);
        const Screen& screen = shown.screen;
        EXPECT_EQ(screen.mode, c.mode);
        EXPECT_EQ(compare_screen(screen, *c.drawn.pixels, c.drawn.picture->width,
                                 c.drawn.picture->height),
                  "");
        if (c.drawn.picture->bits_per_pixel == 8) {
            EXPECT_EQ(compare_dac(screen, c.drawn.picture->palette), "");
        } else {
            EXPECT_EQ(compare_dac(screen, c.drawn.picture->palette, 16), "");
            ASSERT_TRUE(screen.is_vga);
            for (int k = 0; k < 16; ++k) EXPECT_EQ(screen.attribute_palette[k] & 0x3F, k) << "register " << k;
        }
    }
}
