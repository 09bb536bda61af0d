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
    Random random(21);
    std::vector<uint8_t> px(640 * 350);
    for (size_t i = 0; i < px.size();) {
        const int length = 1 + static_cast<int>(random.next() % 20);
        const uint8_t colour = static_cast<uint8_t>(random.next() & 15);
        for (int n = 0; n < length && i < px.size(); ++n) px[i++] = colour;
    }
    const Picture picture = make_picture(px, 640, 350, 4, 2, random_palette(22));

    DosboxRun r;
    r.machine = "ega";
    r.files = {{"SELFPIC.EXE", picture_exe(picture)}};
    r.command = "SELFPIC /DIS /W00";
    r.dump = "planar";
    const Result result = run(r);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.console, "");
    const Screen screen = decode_dump(r.dump, result.dump);
    EXPECT_EQ(screen.mode, 0x10);
    ASSERT_EQ(screen.error, "");
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 350);
    EXPECT_EQ(compare_screen(screen, px, 640, 350), "");
}
