// Displays that cannot show the picture: "Inappropriate video card." and
// exit code 2, before any mode is set; or a card whose BIOS takes no VGA
// mode and that has no VGA status port, where the run still ends.
#include <gtest/gtest.h>

#include "dosbox/harness.h"

using namespace dosbox;
using selfpic::tools::make_picture;
using selfpic::tools::Picture;

TEST(DosboxFailure, InappropriateVideoCard) {
    const Picture picture = make_picture(std::vector<uint8_t>(320 * 200, 5), 320, 200, 8, 2,
                                         random_palette(31));
    const std::vector<uint8_t> exe = picture_exe(picture);
    struct Case { const char* machine; const char* options; };
    const Case cases[] = {
        {"ega", ""},          // detected EGA, 8 bits, no probe: refused
        {"vgaonly", "/CGA"},  // CGA takes 1 bit per pixel only
        {"vgaonly", "/her"},  // nor does Hercules
    };
    std::vector<DosboxRun> runs;
    for (const Case& c : cases) {
        // The dump only for the mode byte: the text mode must still be on.
        DosboxRun r = selfpic_run(exe, c.options, "cga", c.machine);
        r.keys = "z";  // must stay in the buffer: the program reads no key
        runs.push_back(r);
    }
    const std::vector<Result> results = run_all(runs);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].machine + ": " + runs[i].command);
        ASSERT_EQ(results[i].error, "");
        EXPECT_EQ(results[i].console, "Inappropriate video card.\r\n");
        EXPECT_EQ(results[i].exit_code, 2);
        EXPECT_EQ(results[i].key_waiting, 1);
        EXPECT_EQ(results[i].key_code, 'z');
        ASSERT_FALSE(results[i].dump.empty());
        EXPECT_EQ(results[i].dump[0], 0x03) << "the display mode changed";
    }
}

TEST(DosboxFailure, HerculesWithoutVgaStatusPortEndsWithTheKey) {
    // 321 pixels wide at 8 bits: the chipset probe answers VGA, the BIOS
    // keeps its text mode, and the DAC load's retrace wait reads a status
    // port that never clears its retrace bit.  The wait gives up and the
    // key ends the run.
    const Picture picture = make_picture(std::vector<uint8_t>(321, 9), 321, 1, 8, 2,
                                         random_palette(32));
    DosboxRun r = selfpic_run(picture_exe(picture), "", "", "hercules");
    r.keys = "q";
    const Result result = run(r);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(result.exit_code, 'q');
    EXPECT_EQ(result.key_waiting, 0) << "the key that ended the wait was taken out of the buffer";
}
