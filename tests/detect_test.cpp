// Adapter detection on each simulated machine, and its three routines.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using namespace selfpic;

std::vector<uint8_t> any_file() {
    return test::picture_file(test::raw_picture(8, 1, 8, 8, 0, std::vector<uint8_t>(8, 0)));
}

TEST(Detect, AnswerPerMachine) {
    struct Case { const char* adapter; DisplayType expect; } cases[] = {
        // An EGA in text mode decodes only B8000h, so its memory does not
        // answer at A0000h, but its BIOS gives the EGA information; in a
        // graphics mode its memory answers (DOSBox backs A0000h in every
        // mode).
        {"vga", DISPLAY_VGA}, {"ega", DISPLAY_EGA}, {"ega-10h", DISPLAY_EGA}, {"cga", DISPLAY_CGA},
        {"hercules", DISPLAY_HERCULES}, {"none", DISPLAY_NONE},
    };
    for (const auto& c : cases) {
        auto m = test::machine(c.adapter);
        DisplayType found = 0;
        test::run_phase(*m, any_file(), [&] {
            detect_adapter();
            found = state.display;
        });
        EXPECT_EQ(found, c.expect) << c.adapter;
        // Detection sets no mode and prints nothing.
        EXPECT_EQ(test::count_lines(pcsim::lines(m->trace()), "int 10 ax=00"), 0u) << c.adapter;
        EXPECT_EQ(m->console(), "");
    }
}

TEST(Detect, VgaAnswerAloneDecides) {
    auto m = test::machine("vga");
    test::run_phase(*m, any_file(), [] { detect_adapter(); });
    auto trace = pcsim::lines(m->trace());
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].substr(0, 14), "int 10 ax=1B00");
}

TEST(Detect, EgaMemoryProbeLeavesPattern) {
    auto m = test::machine("ega-10h");
    test::run_phase(*m, any_file(), [] { detect_adapter(); });
    auto trace = pcsim::lines(m->trace());
    ASSERT_EQ(trace.size(), 1u) << "no mode query after the memory answered";
    std::vector<uint8_t> pattern;
    for (int i = 0; i < 8; ++i) pattern.insert(pattern.end(), {0x00, 0xFF, 0xFF, 0x00});
    EXPECT_EQ(test::memory(*m, 0xA0000, 32), pattern);
}

TEST(Detect, EgaInTextModeFoundThroughItsBios) {
    // The memory probe fails at the first word; the EGA information call
    // decides, and no mode query follows.
    auto m = test::machine("ega");
    test::run_phase(*m, any_file(), [] { detect_adapter(); });
    auto trace = pcsim::lines(m->trace());
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].substr(0, 14), "int 10 ax=1B00");
    EXPECT_EQ(trace[1].substr(0, 22), "int 10 ax=1200 bx=0010");
    EXPECT_EQ(test::memory(*m, 0xA0000, 2), test::bytes({0xFF, 0xFF})) << "A0000h is not mapped";
}

TEST(Detect, CgaHasNoTestOfItsOwn) {
    // A CGA BIOS leaves BL at 10h: the mode query decides.
    auto m = test::machine("cga");
    test::run_phase(*m, any_file(), [] { detect_adapter(); });
    auto trace = pcsim::lines(m->trace());
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].substr(0, 14), "int 10 ax=1B00");
    EXPECT_EQ(trace[1].substr(0, 22), "int 10 ax=1200 bx=0010");
    EXPECT_EQ(trace[2].substr(0, 14), "int 10 ax=0F00");
}

TEST(Detect, VideoRamProbeStopsAtFirstMismatch) {
    // No memory at A000h on a CGA: the first word reads back FFFFh.
    auto m = test::machine("cga");
    bool present = true;
    test::run_phase(*m, any_file(), [&] { present = probe_video_ram(0xA000); });
    EXPECT_FALSE(present);
}

TEST(Detect, HerculesPollGivesUpAtATickWithinAPass) {
    auto m = test::machine("none");
    bool present = true;
    test::run_phase(*m, any_file(), [&] { present = probe_hercules(); });
    EXPECT_FALSE(present);
    auto trace = pcsim::lines(m->trace());
    // Passes of tick read, status read, tick read; the last pass saw the
    // count change, and no status read had bit 7 set.
    ASSERT_GE(trace.size(), 3u);
    ASSERT_EQ(trace.size() % 3, 0u);
    for (size_t i = 0; i < trace.size(); i += 3) {
        EXPECT_EQ(trace[i].substr(0, 9), "int 1A ax");
        EXPECT_EQ(trace[i + 1].substr(0, 7), "in 3BA ");
        EXPECT_EQ(std::stoi(trace[i + 1].substr(7), nullptr, 16) & 0x80, 0);
        EXPECT_EQ(trace[i + 2].substr(0, 9), "int 1A ax");
    }
}

TEST(Detect, HerculesFoundOnStatusBit) {
    auto m = test::machine("hercules");
    bool present = false;
    // A slow tick: the probe gives up at a tick within one pass, and the
    // test must not depend on how the host schedules the thread.
    test::run_phase(*m, any_file(), [&] { present = probe_hercules(); }, "", 20000);
    EXPECT_TRUE(present);
    auto trace = pcsim::lines(m->trace(), {"in"});
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(std::stoi(trace.back().substr(7), nullptr, 16) & 0x80, 0x80);
}

TEST(Detect, TickCountIsTheBiosCount) {
    auto m = test::machine("vga");
    uint32_t first = 0, later = 0;
    test::run_phase(*m, any_file(), [&] {
        first = read_tick_count();
        while ((later = read_tick_count()) == first) {
        }
    });
    EXPECT_GT(later, first);
    EXPECT_EQ(test::count_lines(pcsim::lines(m->trace()), "int 1A ax=0000"),
              pcsim::lines(m->trace()).size());
}

}  // namespace
