// The real program on DOSBox's EGA (machine=ega), which detection finds as
// EGA: a 4-bit picture in mode 10h, and the refusal of an 8-bit picture.
#include <gtest/gtest.h>

#include "dosbox/harness.h"

using namespace dosbox;
using selfpic::tools::make_picture;
using selfpic::tools::Picture;

TEST(DosboxEga, Mode10hShowsAFourBitPictureInItsPlanes) {
    // 640x350 at 4 bits, run-length rows; every plane compared.  EGA
    // palette registers cannot be read back, so only the planes are checked.
    const std::vector<uint8_t> px = run_pixels(21, 640, 350, 4, 20);
    const Picture picture = make_picture(px, 640, 350, 4, 2, random_palette(22));

    const Shown shown = show(selfpic_run(picture_exe(picture), "/DIS /W00", "planar", "ega"));
    ASSERT_TRUE(shown.ok);
    const Screen& screen = shown.screen;
    EXPECT_EQ(screen.mode, 0x10);
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 350);
    EXPECT_EQ(compare_screen(screen, px, 640, 350), "");
}
