// The sample SELFPIC.EXE that the build writes shows its picture.
#include <gtest/gtest.h>

#include "dosbox/harness.h"

using namespace dosbox;

TEST(DosboxSample, ShowsTheSamplePictureInMode13h) {
    std::vector<uint8_t> px;
    const selfpic::tools::Picture sample = selfpic::tools::sample_picture(&px);

    DosboxRun r;
    r.files = {{"SELFPIC.EXE", sample_exe()}};
    ASSERT_FALSE(r.files[0].second.empty()) << SELFPIC_EXE;
    r.command = "SELFPIC /DIS /W00";
    r.dump = "m13";
    const Result result = run(r);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.console, "");
    const Screen screen = decode_dump(r.dump, result.dump);
    EXPECT_EQ(screen.mode, 0x13);
    ASSERT_EQ(screen.error, "");
    EXPECT_EQ(compare_screen(screen, px, 320, 200), "");
    EXPECT_EQ(compare_dac(screen, sample.palette), "");
}
