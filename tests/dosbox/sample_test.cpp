// The sample SELFPIC.EXE that the build writes shows its picture.
#include <gtest/gtest.h>

#include "dosbox/harness.h"

using namespace dosbox;

TEST(DosboxSample, ShowsTheSamplePictureInMode13h) {
    std::vector<uint8_t> px;
    const selfpic::tools::Picture sample = selfpic::tools::sample_picture(&px);

    const DosboxRun r = selfpic_run(sample_exe(), "/DIS /W00", "m13");
    ASSERT_FALSE(r.files[0].second.empty()) << SELFPIC_EXE;
    const Shown shown = show(r);
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.screen.mode, 0x13);
    EXPECT_EQ(compare_screen(shown.screen, px, 320, 200), "");
    EXPECT_EQ(compare_dac(shown.screen, sample.palette), "");
}
