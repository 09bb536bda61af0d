// The timed wait, the timer-tick handler and the return to text mode on the
// simulated PC, phase by phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pcsim/machine.h"
#include "selfpic/phases.h"
#include "selfpic/platform/sim/sim_runner.h"
#include "tools/picture_file.h"

namespace {

using namespace selfpic;

std::vector<uint8_t> picture_file() {
    tools::Picture p;
    p.width = 2;
    p.height = 2;
    p.bytes_per_row = 2;
    p.bits_per_pixel = 8;
    p.encoding = 0;
    p.rows.assign(4, 1);
    return tools::make_picture_file(tools::blank_program_image(), p);
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return starts_with(l, prefix); }));
}

constexpr uint16_t EARLIER_SEGMENT = 0xF123;
constexpr uint16_t EARLIER_OFFSET = 0x0456;
constexpr unsigned TICK_US = 200;

class WaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine = pcsim::make_machine("vga");
        ASSERT_TRUE(sim::prepare(*machine, picture_file(), ""));
        // The earlier handler, which the wait must not chain to.
        earlier_calls = 0;
        machine->set_host_handler(EARLIER_SEGMENT, EARLIER_OFFSET, [this] { ++earlier_calls; });
        machine->set_vector(0x1C, EARLIER_SEGMENT, EARLIER_OFFSET);
        machine->clear_trace();
    }

    // Runs wait_seconds with the given options; the trace is that of the
    // wait alone.
    void wait(uint16_t seconds, bool key_ends_wait) {
        state.options.wait_time = seconds;
        state.options.key_ends_wait = key_ends_wait ? 0xFFFF : 0;
        int code = machine->run([] { wait_seconds(); }, TICK_US);
        EXPECT_EQ(code, -1);
        EXPECT_EQ(machine->fault(), "");
        trace = pcsim::lines(machine->trace());
    }

    void expect_vector_restored() {
        uint16_t segment = 0, offset = 0;
        machine->get_vector(0x1C, segment, offset);
        EXPECT_EQ(segment, EARLIER_SEGMENT);
        EXPECT_EQ(offset, EARLIER_OFFSET);
        EXPECT_EQ(state.saved_tick_vector.segment, EARLIER_SEGMENT);
        EXPECT_EQ(state.saved_tick_vector.offset, EARLIER_OFFSET);
        EXPECT_EQ(state.tick_countdown, 0);
    }

    std::unique_ptr<pcsim::Machine> machine;
    std::vector<std::string> trace;
    int earlier_calls = 0;
};

// Each handler call that finds the countdown running asks for a key under
// "/KEY", so the key checks count the ticks that the wait took.
TEST_F(WaitTest, CountsEighteenTicksPerSecond) {
    const uint16_t seconds[] = {1, 3, 99};
    for (uint16_t s : seconds) {
        SCOPED_TRACE(s);
        SetUp();
        wait(s, true);
        EXPECT_EQ(count_prefix(trace, "int 16 ax=01"), size_t(s) * TICKS_PER_SECOND);
        EXPECT_EQ(state.exit_code, 0);
        expect_vector_restored();
    }
}

TEST_F(WaitTest, WithoutKeyTakesAtLeastItsTicks) {
    uint32_t before = machine->ticks();
    wait(2, false);
    EXPECT_GE(machine->ticks() - before, 2u * TICKS_PER_SECOND);
    EXPECT_EQ(count_prefix(trace, "int 16"), 0u);
    expect_vector_restored();
}

// cli / sti around the get, the install and the restore of vector 1Ch, the
// handler installed between them.
TEST_F(WaitTest, VectorOperationsRunWithInterruptsDisabled) {
    wait(1, false);
    std::vector<std::string> vector_ops;
    for (size_t i = 0; i < trace.size(); ++i) {
        const std::string& l = trace[i];
        if (!starts_with(l, "int 21")) continue;
        vector_ops.push_back(l.substr(0, std::string("int 21 ax=351C").size()));
        ASSERT_GT(i, 0u);
        ASSERT_LT(i + 1, trace.size());
        EXPECT_EQ(trace[i - 1], "cli") << l;
        EXPECT_EQ(trace[i + 1], "sti") << l;
    }
    EXPECT_EQ(vector_ops, (std::vector<std::string>{"int 21 ax=351C", "int 21 ax=251C",
                                                     "int 21 ax=251C"}));
    ASSERT_GE(trace.size(), 9u);
    EXPECT_EQ(trace.front(), "cli");
    EXPECT_EQ(trace.back(), "sti");
    // The restore hands back exactly the address that the get returned.
    std::string restore = trace[trace.size() - 2];
    EXPECT_NE(restore.find("dx=0456"), std::string::npos) << restore;
}

TEST_F(WaitTest, KeyWaitingEndsKeyWaitAtFirstTick) {
    machine->push_key({'q', 0x10});
    wait(5, true);
    EXPECT_EQ(count_prefix(trace, "int 16 ax=01"), 1u);
    EXPECT_EQ(count_prefix(trace, "int 16 ax=00"), 0u);  // not taken out
    EXPECT_EQ(state.exit_code, 'q');
    EXPECT_EQ(machine->keys_waiting(), 1u);
    EXPECT_EQ(machine->key_read(), 'q');
    expect_vector_restored();
}

TEST_F(WaitTest, KeyWithoutCharacterCodeEndsWaitWithZero) {
    state.exit_code = 0;
    machine->push_key({0, 0x3B});  // F1
    wait(5, true);
    EXPECT_EQ(count_prefix(trace, "int 16 ax=01"), 1u);
    EXPECT_EQ(state.exit_code, 0);
    EXPECT_EQ(machine->keys_waiting(), 1u);
}

TEST_F(WaitTest, KeysWithoutKeyOptionChangeNothing) {
    machine->push_key({'x', 0x2D});
    uint32_t before = machine->ticks();
    wait(1, false);
    EXPECT_GE(machine->ticks() - before, uint32_t(TICKS_PER_SECOND));
    EXPECT_EQ(count_prefix(trace, "int 16"), 0u);
    EXPECT_EQ(state.exit_code, 0);
    EXPECT_EQ(machine->keys_waiting(), 1u);
}

// A tick that finds the countdown at 0 (before the wait set it, or after it
// ran out) does nothing, even with a key waiting under "/KEY".
TEST_F(WaitTest, HandlerIdleAtZero) {
    machine->push_key({'q', 0x10});
    state.options.key_ends_wait = 0xFFFF;
    state.tick_countdown = 0;
    machine->run([] { timer_tick_handler(); }, 0);
    std::vector<std::string> lines = pcsim::lines(machine->trace());
    EXPECT_EQ(count_prefix(lines, "int 16"), 0u);
    EXPECT_EQ(state.tick_countdown, 0);
    EXPECT_EQ(state.exit_code, 0);
    // Interrupts are enabled first thing.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "sti");

    state.tick_countdown = 7;
    machine->run([] { timer_tick_handler(); }, 0);
    EXPECT_EQ(state.tick_countdown, 0);  // the key set 1, the tick took it
    EXPECT_EQ(state.exit_code, 'q');
}

class RestoreTextModeTest : public ::testing::Test {
protected:
    std::vector<std::string> restore(const char* adapter, DisplayType display,
                                     uint8_t disabled = 0) {
        machine = pcsim::make_machine(adapter);
        EXPECT_TRUE(sim::prepare(*machine, picture_file(), ""));
        state.display = display;
        state.options.text_restore_disabled = disabled;
        machine->clear_trace();
        machine->run([] { restore_text_mode(); }, 0);
        EXPECT_EQ(machine->fault(), "");
        return pcsim::lines(machine->trace());
    }
    std::unique_ptr<pcsim::Machine> machine;
};

TEST_F(RestoreTextModeTest, HerculesLoadsItsTextRegisters) {
    std::vector<std::string> expected = {"out 3BF 00", "out 3B8 20", "cli"};
    const char* values[12] = {"61", "50", "52", "0F", "19", "06",
                              "19", "19", "02", "0D", "0B", "0C"};
    for (int r = 0; r < 12; ++r) {
        char index[16];
        snprintf(index, sizeof index, "out 3B4 %02X", r);
        expected.push_back(index);
        expected.push_back(std::string("out 3B5 ") + values[r]);
    }
    expected.push_back("out 3B8 28");
    expected.push_back("sti");
    std::vector<std::string> lines = restore("hercules", DISPLAY_HERCULES);
    ASSERT_EQ(lines.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 1), expected);
    EXPECT_TRUE(starts_with(lines.back(), "int 10 ax=0007")) << lines.back();
    EXPECT_EQ(machine->adapter()->current_mode(), 7);
}

TEST_F(RestoreTextModeTest, OtherDisplaysSetMode3) {
    struct Case {
        const char* adapter;
        DisplayType display;
    };
    const Case cases[] = {{"cga", DISPLAY_CGA}, {"ega", DISPLAY_EGA},
                          {"vga", DISPLAY_VGA}, {"vga", DISPLAY_PARADISE},
                          {"vga", DISPLAY_VESA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        std::vector<std::string> lines = restore(c.adapter, c.display);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(starts_with(lines[0], "int 10 ax=0003")) << lines[0];
    }
}

TEST_F(RestoreTextModeTest, DisabledTouchesNothing) {
    EXPECT_EQ(restore("vga", DISPLAY_VGA, 0xFF), std::vector<std::string>{});
    EXPECT_EQ(restore("hercules", DISPLAY_HERCULES, 0xFF), std::vector<std::string>{});
    EXPECT_EQ(restore("vga", DISPLAY_VGA, 0x01), std::vector<std::string>{});
}

// Whole runs: the options reach the wait and the return to text mode.
struct FullRunCase {
    const char* tail;
    bool key_pushed;
    int exit_code;
    bool key_left;
    bool text_mode_set;
};

TEST(FullRunTest, TimedWaitKeysAndTextMode) {
    const FullRunCase cases[] = {
        {"/VGA /W01 /KEY", true, 'k', true, true},
        {"/VGA /W01", true, 0, true, true},
        {"/VGA /W01 /KEY", false, 0, false, true},
        {"/VGA /W00 /DIS", false, 0, false, false},
        {"/VGA /KEY", true, 'k', false, true},  // the wait for a key takes it
    };
    for (const FullRunCase& c : cases) {
        SCOPED_TRACE(c.tail);
        auto machine = pcsim::make_machine("vga");
        if (c.key_pushed) machine->push_key({'k', 0x25});
        sim::RunResult r = sim::run_picture_file(*machine, picture_file(), c.tail, TICK_US);
        EXPECT_EQ(r.fault, "");
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(machine->keys_waiting(), c.key_left ? 1u : 0u);
        std::vector<std::string> modes = pcsim::lines(machine->trace(), {"int 10 ax=00"});
        ASSERT_FALSE(modes.empty());
        EXPECT_EQ(starts_with(modes.back(), "int 10 ax=0003"), c.text_mode_set) << modes.back();
        EXPECT_EQ(machine->adapter()->current_mode(), c.text_mode_set ? 0x03 : 0x13);
    }
}

// "/VER" ends the run before the display is touched.
TEST(FullRunTest, VersionEndsBeforeTheDisplay) {
    auto machine = pcsim::make_machine("vga");
    sim::RunResult r = sim::run_picture_file(*machine, picture_file(), "/VGA /VER /W05", TICK_US);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(pcsim::lines(machine->trace(), {"int 10", "out", "outw", "int 21 ax=251C"}),
              std::vector<std::string>{});
    std::string banner = VERSION_BANNER;
    EXPECT_EQ(machine->console(), banner.substr(0, banner.size() - 1));
}

}  // namespace
