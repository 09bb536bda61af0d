// The real program on DOSBox's plain VGA (machine=vgaonly): 256-colour
// pictures in mode 13h and planar pictures in mode 12h, every pixel and
// every DAC entry compared with the picture's own colour numbers.
#include <gtest/gtest.h>

#include "dosbox/harness.h"

using namespace dosbox;
using selfpic::tools::make_picture;
using selfpic::tools::Picture;

namespace {

// 320x200 at 8 bits: the top 120 rows lone pixels of C0h and up (two coded
// bytes each), the rest runs of random lengths and colours, so that the
// rows take well over 64 KB.
std::vector<uint8_t> large_rows_pixels() {
    Random random(1);
    std::vector<uint8_t> px(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320;) {
            if (y < 120) {
                px[y * 320 + x++] = static_cast<uint8_t>(0xC0 | (random.next() & 0x3F));
                continue;
            }
            const int length = 1 + static_cast<int>(random.next() % 70);
            const uint8_t colour = static_cast<uint8_t>(random.next());
            for (int n = 0; n < length && x < 320; ++n) px[y * 320 + x++] = colour;
        }
    return px;
}

}  // namespace

TEST(DosboxVga, Mode13hShowsRowsBeyond64KAndExitsWithTheKey) {
    const std::vector<uint8_t> px = large_rows_pixels();
    const Picture picture = make_picture(px, 320, 200, 8, 2, random_palette(7));
    ASSERT_GT(picture.rows.size(), 65536u);

    DosboxRun r = selfpic_run(picture_exe(picture), "/DIS", "m13");
    r.keys = "x";
    const Shown shown = show(r, 'x');
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.result.key_waiting, 0) << "the key that ended the wait was taken out of the buffer";
    const Screen& screen = shown.screen;
    EXPECT_EQ(screen.mode, 0x13);
    ASSERT_EQ(screen.width, 320);
    ASSERT_EQ(screen.height, 200);
    EXPECT_EQ(compare_screen(screen, px, 320, 200), "");
    EXPECT_EQ(compare_dac(screen, picture.palette), "");
}

TEST(DosboxVga, Mode13hRawRowsOfOddWidthAndNoWait) {
    // 285x166 raw rows: each row exactly 285 bytes; the rest of the screen stays 0.
    std::vector<uint8_t> px = run_pixels(2, 285, 166, 8);
    const Picture picture = make_picture(px, 285, 166, 8, 0, random_palette(8));

    const Shown shown = show(selfpic_run(picture_exe(picture), "/W00 /DIS", "m13"));
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.screen.mode, 0x13);
    EXPECT_EQ(compare_screen(shown.screen, px, 285, 166), "");
    EXPECT_EQ(compare_dac(shown.screen, picture.palette), "");
}

TEST(DosboxVga, KeyEndsATimedWaitEarlyAndStaysInTheBuffer) {
    std::vector<uint8_t> px(2 * 2, 0);
    const Picture picture = make_picture(px, 2, 2, 8, 2, random_palette(9));

    DosboxRun r = selfpic_run(picture_exe(picture), "/W09 /KEY");
    r.keys = "k";
    const Result result = run(r);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.exit_code, 'k');
    EXPECT_EQ(result.key_waiting, 1);
    EXPECT_EQ(result.key_code, 'k');
    EXPECT_LT(result.seconds, 6.0) << "the key did not end the 9-second wait";
}

TEST(DosboxVga, TimedWaitLastsItsSeconds) {
    const Picture picture = make_picture(std::vector<uint8_t>(4, 0), 2, 2, 8, 2, random_palette(10));
    DosboxRun r = selfpic_run(picture_exe(picture), "/W02");
    r.keys = "q";  // without /KEY a key neither ends the wait nor sets the code
    const Result result = run(r);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.key_waiting, 1);
    EXPECT_GE(result.seconds, 1.9);
}

TEST(DosboxVga, Mode12hPlanarPictureIsClippedToTheScreen) {
    // 700x500 at 4 bits: 88 bytes per plane, clipped to 80; rows below 480 unread.
    const std::vector<uint8_t> px = run_pixels(3, 700, 500, 4);
    const Picture picture = make_picture(px, 700, 500, 4, 2, random_palette(11));

    const Shown shown = show(selfpic_run(picture_exe(picture), "/DIS /W00", "planar"));
    ASSERT_TRUE(shown.ok);
    const Screen& screen = shown.screen;
    EXPECT_EQ(screen.mode, 0x12);
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 480);
    EXPECT_EQ(compare_screen(screen, px, 700, 500), "");
    // DAC entries 0-15 from the palette, reached through identity palette registers.
    EXPECT_EQ(compare_dac(screen, picture.palette, 16), "");
    ASSERT_TRUE(screen.is_vga);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(screen.attribute_palette[i] & 0x3F, i) << "register " << i;
}

TEST(DosboxVga, Mode12hThreeBitRawPictureOfOddWidth) {
    // 203x150 at 3 bits, raw: 26 bytes per plane, 78 per row; plane 3 stays 0.
    const std::vector<uint8_t> px = run_pixels(4, 203, 150, 3);
    const Picture picture = make_picture(px, 203, 150, 3, 0, random_palette(12));

    const Shown shown = show(selfpic_run(picture_exe(picture), "/DIS /W00", "planar"));
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.screen.mode, 0x12);
    EXPECT_EQ(compare_screen(shown.screen, px, 203, 150), "");
}

TEST(DosboxVga, FadeEndsWithTheUsedDacEntriesBlack) {
    // 6 bits per pixel: the fades write entries 0-63 only; entries 64-255
    // keep the palette that the mode set-up loaded from the black
    // working copy, so all 256 are black at the end.
    const std::vector<uint8_t> px = run_pixels(5, 100, 60, 6);
    const Picture picture = make_picture(px, 100, 60, 6, 2, random_palette(13));

    const Shown shown = show(selfpic_run(picture_exe(picture), "/FAD /W00 /DIS", "m13"));
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.screen.mode, 0x13);
    EXPECT_EQ(compare_screen(shown.screen, px, 100, 60), "");
    EXPECT_EQ(compare_dac(shown.screen, std::array<uint8_t, 768>{}), "");
}

TEST(DosboxVga, LargePictureWithoutChipsetFallsBackToMode13h) {
    // 400x250 at 8 bits: the chipset probe runs, finds neither a chipset
    // nor a VESA BIOS on this machine, and mode 13h shows the top-left
    // 320x200 pixels; rows move on by what their decoding read.
    const std::vector<uint8_t> px = run_pixels(6, 400, 250, 8);
    const Picture picture = make_picture(px, 400, 250, 8, 2, random_palette(14));

    const Shown shown = show(selfpic_run(picture_exe(picture), "/DIS /W00", "m13"));
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.screen.mode, 0x13);
    EXPECT_EQ(compare_screen(shown.screen, px, 400, 250), "");
    EXPECT_EQ(compare_dac(shown.screen, picture.palette), "");
}
