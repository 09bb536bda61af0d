// The simulated PC's core: loading as DOS does, the memory rules, the
// trace, the timer tick as an asynchronous interrupt, the keyboard, and the
// program's platform binding to it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "pcsim/machine.h"
#include "selfpic/platform/atomic16.h"
#include "selfpic/platform/farptr.h"
#include "selfpic/platform/platform.h"
#include "selfpic/picture/picture.h"
#include "selfpic/platform/sim/sim_runner.h"
#include "selfpic/state.h"
#include "tools/picture_file.h"

namespace {

using pcsim::Machine;
using pcsim::MachineFault;
namespace platform = selfpic::platform;
namespace far = selfpic::far;

// An MZ file: `header_paragraphs` of header, then `image`; the size fields
// as the picture writer sets them (e_cblp holds the file size's low 16
// bits), unless given.
std::vector<uint8_t> mz_file(const std::vector<uint8_t>& image, uint16_t header_paragraphs = 0x20,
                             int cblp = -1, int cp = -1) {
    std::vector<uint8_t> f(header_paragraphs * 16u, 0);
    f.insert(f.end(), image.begin(), image.end());
    const size_t size = f.size();
    auto put = [&](size_t at, unsigned v) {
        f[at] = uint8_t(v);
        f[at + 1] = uint8_t(v >> 8);
    };
    f[0] = 'M';
    f[1] = 'Z';
    put(2, cblp >= 0 ? unsigned(cblp) : unsigned(size & 0xFFFF));
    put(4, cp >= 0 ? unsigned(cp) : unsigned((size + 511) / 512));
    put(8, header_paragraphs);
    return f;
}

std::vector<uint8_t> counting_image(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 1);
    return v;
}

std::string fault_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const MachineFault& e) {
        return e.what;
    }
    return "";
}

// An adapter that records what reaches it and answers nothing else.
struct RecordingAdapter : pcsim::Adapter {
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    std::string name() const override { return "recording"; }
    uint8_t port_in(uint16_t port, bool& handled) override {
        handled = port == 0x3DA;
        return 0x08;
    }
    void port_out(uint16_t port, uint8_t value, bool&) override { writes.push_back({port, value}); }
    uint8_t memory_read(uint32_t, bool& mapped) override {
        mapped = false;
        return 0;
    }
    void memory_write(uint32_t, uint8_t, bool& mapped) override { mapped = false; }
    bool video_bios(pcsim::BiosRegs& regs) override {
        if (regs.ax == 0x0013) {
            regs.ax = 0x0020;
            return true;
        }
        regs.ax = 0xDEAD;  // must not be seen: unknown functions
        return false;
    }
    uint8_t current_mode() const override { return 3; }
    pcsim::Image render() const override { return {}; }
};

// ------------------------------------------------------------------ loading

TEST(MachineLoad, PspHoldsTheCommandTailAsDosFormsIt) {
    Machine m(nullptr);
    ASSERT_TRUE(m.load_executable(mz_file(counting_image(100)), "/VGA /W5"));
    const uint8_t* psp = m.ram() + (uint32_t(m.psp_segment()) << 4);
    EXPECT_EQ(psp[0], 0xCD);
    EXPECT_EQ(psp[1], 0x20);
    EXPECT_EQ(psp[2] | (psp[3] << 8), m.memory_top_segment());
    EXPECT_EQ(psp[0x80], 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(psp + 0x81), 8), "/VGA /W5");
    EXPECT_EQ(psp[0x89], 0x0D);

    // Longer tails are cut at 126 characters, the CR in the last byte.
    ASSERT_TRUE(m.load_executable(mz_file(counting_image(100)), std::string(200, 'A')));
    EXPECT_EQ(psp[0x80], 126);
    EXPECT_EQ(psp[0x81 + 125], 'A');
    EXPECT_EQ(psp[0xFF], 0x0D);

    ASSERT_TRUE(m.load_executable(mz_file(counting_image(100)), ""));
    EXPECT_EQ(psp[0x80], 0);
    EXPECT_EQ(psp[0x81], 0x0D);

    std::vector<uint8_t> raw(128, 0x41);
    raw[0] = 0xFF;
    m.set_raw_command_tail(raw);
    EXPECT_EQ(psp[0x80], 0xFF);
    EXPECT_EQ(psp[0xFF], 0x41);
    m.set_raw_command_tail({});  // writes nothing
    EXPECT_EQ(psp[0x80], 0xFF);
}

TEST(MachineLoad, ImageSizeFollowsTheHeaderFields) {
    struct Case {
        const char* what;
        size_t image_bytes;
        uint16_t header_paragraphs;
        int cblp, cp;
        uint32_t expected_image;
    };
    const Case cases[] = {
        {"exact pages, last-page field 0", 0x400 - 0x200, 0x20, 0, 2, 0x200},
        {"low nine bits only of e_cblp", 0x2964, 0x20, 0x2B64, 22, 0x2964},
        {"header fields claim less than the file", 0x1000, 0x20, 0x100, 3, 0x500 - 0x200},
        {"header fields claim more: clamped to the file", 0x300, 0x20, 0, 40, 0x300},
        {"small header", 0x123, 0x02, -1, -1, 0x123},
    };
    for (const Case& c : cases) {
        Machine m(nullptr);
        std::vector<uint8_t> image = counting_image(c.image_bytes);
        ASSERT_TRUE(m.load_executable(mz_file(image, c.header_paragraphs, c.cblp, c.cp), ""))
            << c.what;
        EXPECT_EQ(m.image_end() - m.image_start(), c.expected_image) << c.what;
        EXPECT_EQ(memcmp(m.ram() + m.image_start(), image.data(), c.expected_image), 0) << c.what;
    }
    Machine m(nullptr);
    EXPECT_FALSE(m.load_executable({'P', 'K', 3, 4}, ""));
    EXPECT_FALSE(m.load_executable(mz_file({}, 0x20, 0, 0), ""));  // module shorter than header
}

TEST(MachineLoad, PictureFileOf11108BytesEndsAtItsLastByte) {
    selfpic::tools::Picture p;
    p.width = 2;
    p.height = 2;
    p.bytes_per_row = 2;
    p.encoding = 0;
    p.rows = {1, 2, 3, 4};
    std::vector<uint8_t> file = selfpic::tools::make_picture_file(
        selfpic::tools::blank_program_image(), p);
    ASSERT_EQ(file.size(), 11108u);
    Machine m(nullptr);
    ASSERT_TRUE(selfpic::sim::prepare(m, file, ""));
    EXPECT_EQ(m.program_segment(), 0x0810);
    EXPECT_EQ(m.image_end(), 0x8100u + 0x2964u);
    EXPECT_EQ(m.read8(m.image_end() - 1), 4);
    platform::FarAddress end = platform::readable_end();
    EXPECT_EQ(end.segment, 0x0AA6);
    EXPECT_EQ(end.offset, 0x0004);
    EXPECT_EQ(platform::program_segment(), 0x0810);
}

// ------------------------------------------------------------------ memory

TEST(MachineMemory, ReadsStayInsideTheProgramAndStoresInsideDisplayMemory) {
    Machine m(nullptr);
    ASSERT_TRUE(m.load_executable(mz_file(counting_image(0x100)), ""));
    const uint32_t end = m.image_end();
    EXPECT_EQ(m.read8(end - 1), uint8_t(0xFF * 7 + 1));
    EXPECT_EQ(fault_of([&] { m.read8(end); }), "read behind the loaded image at 08200h");
    EXPECT_NE(fault_of([&] { m.read8(0x600); }), "");  // below the PSP
    EXPECT_EQ(fault_of([&] { m.read8(0x100000); }), "read outside the program's memory at 100000h");
    EXPECT_EQ(m.read8(0x46C + 3), 0);   // BIOS data area
    EXPECT_EQ(m.read8(0xA0000), 0xFF);  // no adapter: nothing there
    EXPECT_EQ(m.read8(0xC0000), 0xFF);  // no ROM mapped
    EXPECT_EQ(m.read16(0x1C * 4 + 2), 0xF000);
    EXPECT_EQ(m.read16(0x1C * 4), 0xFF53);

    EXPECT_EQ(fault_of([&] { m.write8(0x9FFFF, 1); }), "store outside display memory at 9FFFFh");
    EXPECT_EQ(fault_of([&] { m.write8(end - 1, 1); }), "store outside display memory at 081FFh");
    EXPECT_EQ(fault_of([&] { m.write16(0xBFFFF, 1); }), "store outside display memory at C0000h");
    EXPECT_EQ(fault_of([&] { m.write8(0x0070, 1); }), "store outside display memory at 00070h");

    m.map_rom(0xC0000, {0x55, 0xAA, 0x40});
    EXPECT_EQ(m.read16(0xC0000), 0xAA55);
    EXPECT_EQ(m.read8(0xC0002), 0x40);
    EXPECT_EQ(fault_of([&] { m.write8(0xC0000, 0); }), "store outside display memory at C0000h");
}

// Of the PSP the program may read only the memory-block word and the tail
// buffer; a scan that runs out of the tail into the image is still inside.
TEST(MachineMemory, PspReadsOnlyAtItsMemoryBlockWordAndCommandTail) {
    Machine m(nullptr);
    ASSERT_TRUE(m.load_executable(mz_file(counting_image(0x10)), "/VGA"));
    const uint32_t psp = uint32_t(m.psp_segment()) << 4;
    for (uint32_t at : {0x02u, 0x03u, 0x80u, 0x84u, 0xFFu, 0x100u})
        EXPECT_EQ(fault_of([&] { m.read8(psp + at); }), "") << std::hex << at;
    EXPECT_EQ(m.read16(psp + 2), m.memory_top_segment());
    EXPECT_EQ(fault_of([&] { m.read8(psp + 0x7F); }),
              "read of PSP:7Fh, outside its memory-block word and command tail");
    for (uint32_t at : {0x00u, 0x01u, 0x04u, 0x2Cu, 0x5Cu})
        EXPECT_NE(fault_of([&] { m.read8(psp + at); }), "") << std::hex << at;
    // The word read that starts one byte below the tail faults as well.
    EXPECT_NE(fault_of([&] { m.read16(psp + 0x7F); }), "");
}

TEST(MachineMemory, FarAccessesWrapInsideTheirSegmentAndKeepTheChecks) {
    auto m = pcsim::make_machine("hercules");
    ASSERT_TRUE(selfpic::sim::prepare(*m, mz_file(counting_image(0x40)), ""));
    m->out8(0x3BF, 0x03);  // both pages mapped: B0000h-BFFFFh
    far::set_video_segment(0xB000);
    far::video_fill(0xFFFF, 0xA5, 2);
    EXPECT_EQ(m->read8(0xBFFFF), 0xA5);
    EXPECT_EQ(m->read8(0xB0000), 0xA5);
    EXPECT_EQ(platform::read_display_word(0xB000, 0xFFFF), 0xA5A5);

    far::set_source_segment(m->program_segment());
    EXPECT_EQ(far::source_byte(0x3F), uint8_t(0x3F * 7 + 1));
    far::copy_to_video(0x3E, 0x0010, 2);
    EXPECT_EQ(m->read16(0xB0010), uint16_t(uint8_t(0x3E * 7 + 1) | (uint8_t(0x3F * 7 + 1) << 8)));
    EXPECT_EQ(fault_of([] { far::source_byte(0x40); }), "read behind the loaded image at 08140h");
    EXPECT_EQ(fault_of([] { far::copy_to_video(0x3F, 0, 2); }),
              "read behind the loaded image at 08140h");

    far::set_video_segment(0xB800);
    EXPECT_EQ(fault_of([] { far::video_store(0x8000, 1); }), "store outside display memory at C0000h");
    platform::fill_display_words(0xB000, 0x0100, 0x1234, 3);
    platform::fill_display_words(0xB000, 0x0200, 0x1111, 0);
    EXPECT_EQ(m->read16(0xB0104), 0x1234);
    EXPECT_NE(m->read16(0xB0106), 0x1234);
    EXPECT_NE(m->read16(0xB0200), 0x1111);
}

// ------------------------------------------------------------------ trace

TEST(MachineTrace, RecordsEveryRequestInOrderWithItsRegisters) {
    auto adapter = std::make_unique<RecordingAdapter>();
    RecordingAdapter* rec = adapter.get();
    Machine m(std::move(adapter));
    ASSERT_TRUE(m.load_executable(mz_file(counting_image(16)), ""));
    pcsim::BiosRegs set13, unknown;
    set13.ax = 0x0013;
    unknown.ax = 0x1B00;
    unknown.bx = 0x1234;
    int rc = m.run(
        [&] {
            m.out8(0x3C4, 0x02);
            m.out16(0x3CE, 0x050F);
            m.in8(0x3DA);
            m.in8(0x3CC);
            m.io_delay();
            m.cli();
            m.sti();
            m.video_bios(set13);
            m.video_bios(unknown);
            pcsim::BiosRegs w;
            w.ax = 0x4F05;
            w.dx = 0x0030;
            m.vbe_window_function(0xF000, 0x1320, w);
            m.tick_count();
            m.dos_get_psp();
            m.set_vector(0x1C, 0x0810, 0x0340);
            uint16_t s, o;
            m.get_vector(0x1C, s, o);
            m.dos_print("Inappropriate video card.\r\n$ not this");
            m.dos_exit(2);
        },
        0);
    EXPECT_EQ(rc, 2);
    EXPECT_TRUE(m.exited());
    EXPECT_EQ(m.fault(), "");
    const std::vector<std::string> expected = {
        "out 3C4 02",
        "outw 3CE 050F",
        "in 3DA 08",
        "in 3CC FF",
        "cli",
        "sti",
        "int 10 ax=0013 bx=0000 cx=0000 dx=0000",
        "int 10 ax=1B00 bx=1234 cx=0000 dx=0000",
        "call F000:1320 ax=4F05 bx=0000 dx=0030",
        "int 1A ax=0000 bx=0000 cx=0000 dx=0000",
        "int 21 ax=6200 bx=0000 cx=0000 dx=0000",
        "int 21 ax=251C bx=0000 cx=0000 dx=0340",
        "int 21 ax=351C bx=0000 cx=0000 dx=0000",
        "print Inappropriate video card.\r\n",
        "exit 02",
    };
    EXPECT_EQ(pcsim::lines(m.trace()), expected);
    EXPECT_EQ(m.trace()[11].segment, 0x0810);
    EXPECT_EQ(m.console(), "Inappropriate video card.\r\n");
    EXPECT_EQ(set13.ax, 0x0020);
    EXPECT_EQ(unknown.ax, 0x1B00);  // unknown function: registers unchanged
    EXPECT_EQ(unknown.bx, 0x1234);
    // The word access reaches the adapter as two bytes, low byte first.
    std::vector<std::pair<uint16_t, uint8_t>> writes = {{0x3C4, 0x02}, {0x3CE, 0x0F}, {0x3CF, 0x05}};
    EXPECT_EQ(rec->writes, writes);

    EXPECT_EQ(pcsim::lines(m.trace(), {"in"}),
              (std::vector<std::string>{"in 3DA 08", "in 3CC FF"}));
    EXPECT_EQ(pcsim::lines(m.trace(), {"int 21", "exit"}).size(), 4u);
}

TEST(MachineTrace, ConsoleTextNeedsItsDollarAndUnknownCallsFault) {
    Machine m(nullptr);
    m.dos_print("a$");
    m.dos_print("b\r\n$");
    EXPECT_EQ(m.console(), "ab\r\n");
    EXPECT_EQ(fault_of([&] { m.dos_print("no end"); }), "print text without '$'");
    pcsim::BiosRegs r;
    r.ax = 0x0F00;
    m.video_bios(r);  // no adapter at all: nothing answers
    EXPECT_EQ(r.ax, 0x0F00);
    EXPECT_EQ(fault_of([&] { m.vbe_window_function(0xC000, 0x0100, r); }),
              "far call to C000:0100, where no routine is");
}

// ------------------------------------------------------------------ keyboard

TEST(MachineKeyboard, CheckLeavesTheKeyAndReadTakesIt) {
    Machine m(nullptr);
    m.push_key({'a', 0x1E});
    m.push_key({0, 0x3B});
    uint8_t c = 0xEE;
    EXPECT_TRUE(m.key_check(c));
    EXPECT_EQ(c, 'a');
    EXPECT_TRUE(m.key_check(c));
    EXPECT_EQ(m.keys_waiting(), 2u);
    EXPECT_EQ(m.key_read(), 'a');
    EXPECT_EQ(m.key_read(), 0);  // a key without a character
    c = 0xEE;
    EXPECT_FALSE(m.key_check(c));
    EXPECT_EQ(c, 0xEE);
    EXPECT_EQ(fault_of([&] { m.key_read(); }), "read_key with no key waiting");
    EXPECT_EQ(pcsim::lines(m.trace(), {"int 16"}).front(), "int 16 ax=0100 bx=0000 cx=0000 dx=0000");
    EXPECT_EQ(pcsim::lines(m.trace(), {"int 16"})[2], "int 16 ax=0000 bx=0000 cx=0000 dx=0000");

    // Through the platform layer: the same semantics.
    ASSERT_TRUE(m.load_executable(mz_file(counting_image(16)), ""));
    selfpic::sim::bind(m);
    m.push_key({'z', 0x2C});
    c = 0;
    EXPECT_TRUE(platform::check_key(&c));
    EXPECT_EQ(c, 'z');
    EXPECT_EQ(platform::read_key(), 'z');
    EXPECT_FALSE(platform::check_key(&c));
}

// ------------------------------------------------------------------ timer tick

// State shared with the host handlers below.
volatile uint16_t countdown = 0;
volatile int handler_calls = 0;
volatile bool flag_on_entry = true;

bool spin_until(const std::function<bool()>& done, double seconds = 5.0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
        if (std::chrono::steady_clock::now() > until) return false;
    return true;
}

TEST(MachineTick, InterruptsABusyWaitAndRunsTheHandlerAt1Ch) {
    Machine m(nullptr);
    ASSERT_TRUE(m.load_executable(mz_file(counting_image(16)), ""));
    m.set_host_handler(0x0810, 0x0340, [&] {
        flag_on_entry = m.interrupts_enabled();
        m.sti();
        if (selfpic::atomic16::load(&countdown) != 0) selfpic::atomic16::decrement(&countdown);
    });
    struct sigaction mine = {}, seen = {};
    mine.sa_handler = [](int) {};
    sigaction(SIGUSR1, &mine, nullptr);

    bool finished = false;
    int rc = m.run(
        [&] {
            m.cli();
            m.set_vector(0x1C, 0x0810, 0x0340);
            m.sti();
            selfpic::atomic16::store(&countdown, 20);
            // No machine operation in this loop: only the signal gets in.
            finished = spin_until([] { return selfpic::atomic16::load(&countdown) == 0; });
            m.dos_exit(0x42);
        },
        200);
    EXPECT_TRUE(finished);
    EXPECT_EQ(rc, 0x42);
    EXPECT_GE(m.ticks(), 20u);
    EXPECT_FALSE(flag_on_entry);  // entered as an interrupt: IF clear
    EXPECT_TRUE(m.interrupts_enabled());
    EXPECT_EQ(m.tick_count(), m.ticks());
    sigaction(SIGUSR1, nullptr, &seen);
    EXPECT_EQ(seen.sa_handler, mine.sa_handler);  // the earlier disposition is back
    signal(SIGUSR1, SIG_DFL);
}

TEST(MachineTick, HeldWhileInterruptsAreOffAndDeliveredAtSti) {
    Machine m(nullptr);
    ASSERT_TRUE(m.load_executable(mz_file(counting_image(16)), ""));
    handler_calls = 0;
    m.set_host_handler(0x0810, 0x0340, [&] {
        handler_calls = handler_calls + 1;
        m.out8(0x80, 0x1C);  // marks the handler's run in the trace
    });
    int calls_while_off = -1, calls_after_sti = -1;
    uint32_t ticks_while_off = 0;
    m.run(
        [&] {
            m.set_vector(0x1C, 0x0810, 0x0340);
            m.cli();
            const int calls_at_cli = handler_calls;
            const uint32_t ticks_at_cli = m.ticks();
            m.clear_trace();
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            while (std::chrono::steady_clock::now() < until) {
            }
            calls_while_off = handler_calls - calls_at_cli;
            ticks_while_off = m.ticks() - ticks_at_cli;
            m.sti();
            calls_after_sti = handler_calls - calls_at_cli;
            m.dos_exit(0);
        },
        200);
    EXPECT_EQ(calls_while_off, 0);
    EXPECT_EQ(ticks_while_off, 0u);
    // About a hundred ticks held, delivered as one right at sti (a second
    // may follow at once when the next tick falls there).
    EXPECT_GE(calls_after_sti, 1);
    EXPECT_LE(calls_after_sti, 2);
    std::vector<std::string> first(pcsim::lines(m.trace()));
    first.resize(2);
    EXPECT_EQ(first, (std::vector<std::string>{"sti", "out 080 1C"}));
}

TEST(MachineTick, ArrivesBetweenTheOperationsOfABusyProgram) {
    // Ticks at the BIOS dummy handler while the program works the machine
    // hard: each operation is whole, the count still advances.
    auto m = pcsim::make_machine("cga");
    ASSERT_TRUE(m->load_executable(mz_file(counting_image(16)), ""));
    size_t trace_before = 0;
    m->run(
        [&] {
            spin_until([&] {
                m->out8(0x3D9, 0x01);
                return m->ticks() >= 20;
            });
            trace_before = m->trace().size();
            m->dos_exit(0);
        },
        100);
    EXPECT_GE(m->ticks(), 20u);
    for (size_t i = 0; i < trace_before; ++i) ASSERT_EQ(pcsim::to_string(m->trace()[i]), "out 3D9 01");
}

TEST(MachineTick, FaultInATickHandlerEndsTheRunAtTheNextOperation) {
    Machine m(nullptr);
    ASSERT_TRUE(m.load_executable(mz_file(counting_image(16)), ""));
    bool reached_end = false;
    int rc = m.run(
        [&] {
            m.set_vector(0x1C, 0x1234, 0x5678);  // no handler there
            spin_until([&] {
                m.io_delay();
                return false;
            }, 2.0);
            reached_end = true;
            m.dos_exit(0);
        },
        200);
    EXPECT_EQ(rc, -1);
    EXPECT_FALSE(reached_end);
    EXPECT_EQ(m.fault(), "timer tick: vector 1Ch points at 1234:5678, where no handler is");

    // The same machine runs again afterwards, without the old fault.
    m.set_vector(0x1C, 0xF000, 0xFF53);
    EXPECT_EQ(m.run([&] { m.dos_exit(7); }, 200), 7);
    EXPECT_EQ(m.fault(), "");
}

// ------------------------------------------------------------------ run bound

// A program that never ends is stopped at the bound that comes first, and
// the fault names the operation it kept repeating and the interrupt flag.
TEST(MachineRunBound, EndsAProgramThatNeverEndsAndNamesItsLoop) {
    struct Case {
        const char* what;
        pcsim::RunLimits limits;
        std::function<void(Machine&)> loop;
        const char* fault;
    };
    const Case cases[] = {
        {"status port polled with interrupts off", {5000, 1u << 20},
         [](Machine& m) {
             m.cli();
             for (;;) m.in8(0x3DA);
         },
         "the program did not end: spinning on port 3DAh with interrupts off"},
        {"trace full before the operation bound", {1u << 30, 700},
         [](Machine& m) {
             for (;;) m.in8(0x3BA);
         },
         "the program did not end: spinning on port 3BAh with interrupts on"},
        {"key check among other calls", {5000, 1u << 20},
         [](Machine& m) {
             uint8_t c;
             for (;;) m.key_check(c), m.out8(0x3D4, 0x0E), m.key_check(c), m.io_delay();
         },
         "the program did not end: spinning on INT 16h function 01h with interrupts on"},
        {"untraced memory reads", {5000, 100},
         [](Machine& m) {
             for (;;) m.read8(m.image_start());
         },
         "the program did not end: spinning on memory reads with interrupts on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m(std::make_unique<RecordingAdapter>());
        ASSERT_TRUE(m.load_executable(mz_file(counting_image(16)), ""));
        m.set_run_limits(c.limits);
        EXPECT_EQ(m.run([&] { c.loop(m); }, 0), -1);
        EXPECT_EQ(m.fault().rfind(c.fault, 0), 0u) << m.fault();
        EXPECT_LE(m.operations(), c.limits.operations + 1);
        EXPECT_LE(m.trace().size(), c.limits.trace_events);
    }
}

// The count starts again with every run, so a run just under the bound
// ends as the program asks, on the same machine after one that was stopped.
TEST(MachineRunBound, CountsEachRunFromItsStart) {
    Machine m(std::make_unique<RecordingAdapter>());
    ASSERT_TRUE(m.load_executable(mz_file(counting_image(16)), ""));
    m.set_run_limits({100, 1000});
    EXPECT_EQ(m.run([&] { for (;;) m.io_delay(); }, 0), -1);
    EXPECT_NE(m.fault(), "");
    EXPECT_EQ(m.run([&] {
                  for (int i = 0; i < 99; ++i) m.io_delay();
                  m.dos_exit(3);
              }, 0),
              3);
    EXPECT_EQ(m.fault(), "");
}

// ------------------------------------------------------------------ binding

TEST(SimPlatform, PassesTheProgramsRequestsToTheMachine) {
    auto m = pcsim::make_machine("cga");
    ASSERT_TRUE(selfpic::sim::prepare(*m, mz_file(counting_image(64)), "/CGA"));
    m->clear_trace();
    platform::FarAddress tail = platform::get_command_tail();
    EXPECT_EQ(tail.segment, m->psp_segment());
    EXPECT_EQ(tail.offset, 0x0080);
    EXPECT_EQ(platform::read_far_byte(tail), 4);
    EXPECT_EQ(platform::read_far_byte({0x0084, tail.segment}), 'A');

    platform::set_video_mode(0x06);
    EXPECT_EQ(platform::get_video_mode(), 0x06);
    uint8_t info[64] = {};
    EXPECT_EQ(platform::get_video_state(info), 0x00);  // a CGA BIOS has no 1Bh
    platform::set_dac_register(0x0005, 0x3F, 0x20, 0x01);
    platform::set_palette_register(0x03, 0x3C);

    platform::FarAddress v = platform::get_interrupt_vector(0x1C);
    EXPECT_EQ(v.segment, 0xF000);
    EXPECT_EQ(v.offset, 0xFF53);
    platform::FarAddress entry = platform::timer_tick_entry();
    EXPECT_EQ(entry.segment, m->program_segment());
    platform::set_interrupt_vector(0x1C, entry);
    EXPECT_EQ(m->read16(0x70), entry.offset);
    EXPECT_EQ(m->read16(0x72), entry.segment);

    EXPECT_EQ(pcsim::lines(m->trace()),
              (std::vector<std::string>{
                  "int 21 ax=6200 bx=0000 cx=0000 dx=0000",
                  "int 10 ax=0006 bx=0000 cx=0000 dx=0000",
                  "int 10 ax=0F00 bx=0000 cx=0000 dx=0000",
                  "int 10 ax=1B00 bx=0000 cx=0000 dx=0000",
                  "int 10 ax=1010 bx=0005 cx=2001 dx=3F00",
                  "int 10 ax=1000 bx=3C03 cx=0000 dx=0000",
                  "int 21 ax=351C bx=0000 cx=0000 dx=0000",
                  "int 21 ax=251C bx=0000 cx=0000 dx=0340",
              }));
}

TEST(SimPlatform, PrepareGivesTheProgramItsHeaderAndPaletteFromTheFile) {
    std::vector<uint8_t> image = counting_image(0x400);
    Machine m(nullptr);
    selfpic::state.exit_code = 9;
    ASSERT_TRUE(selfpic::sim::prepare(m, mz_file(image), ""));
    EXPECT_EQ(selfpic::state.exit_code, 0);
    EXPECT_EQ(memcmp(&selfpic::picture_header, &image[0x03], sizeof selfpic::picture_header), 0);
    EXPECT_EQ(memcmp(&selfpic::palette, &image[0x36], sizeof selfpic::palette), 0);

    // A file too short to hold them: what is missing stays zero.
    ASSERT_TRUE(selfpic::sim::prepare(m, mz_file(counting_image(0x10)), ""));
    EXPECT_EQ(selfpic::picture_header.width, int16_t(image[0x0B] | (image[0x0C] << 8)));
    EXPECT_EQ(selfpic::palette.rgb[0], 0);
    EXPECT_FALSE(selfpic::sim::prepare(m, {'X'}, ""));
}

}  // namespace
