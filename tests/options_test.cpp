// The command-line scan on the simulated PC: the tail goes into the PSP as
// DOS would put it there, parse_command_line runs, and the display type,
// the options, the console and the exit code are inspected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcsim/machine.h"
#include "selfpic/phases.h"
#include "selfpic/picture/picture.h"
#include "selfpic/platform/sim/sim_runner.h"
#include "test_support.h"
#include "tools/picture_file.h"

namespace {

using namespace selfpic;

using test::help_printed;

const std::string BANNER_PRINTED =
    "Palimoor self-displaying picture, version 1.5, by Quillfen\r\n"
    "Quillfen, 14 Harrow Lane, Eastbridge EB4 7QT\r\n";

std::vector<uint8_t> picture_file(int16_t bits_per_pixel) {
    tools::Picture p;
    p.width = 2;
    p.height = 2;
    p.bytes_per_row = 2;
    p.bits_per_pixel = bits_per_pixel;
    p.encoding = 0;
    p.rows.assign(4, 1);
    return tools::make_picture_file(tools::blank_program_image(), p);
}

struct ScanResult {
    int exit_code;  // -1: parse_command_line returned
    std::string console;
    std::string fault;
    State state;
};

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { machine = pcsim::make_machine("vga"); }

    // A fresh machine each time: its console keeps everything printed.
    bool load(const std::string& tail, int16_t bits_per_pixel = 8) {
        machine = pcsim::make_machine("vga");
        return sim::prepare(*machine, picture_file(bits_per_pixel), tail);
    }

    ScanResult scan() {
        int code = machine->run([] { parse_command_line(); }, 0);
        return {code, machine->console(), machine->fault(), state};
    }

    ScanResult scan(const std::string& tail, int16_t bits_per_pixel = 8) {
        EXPECT_TRUE(load(tail, bits_per_pixel)) << tail;
        return scan();
    }

    std::unique_ptr<pcsim::Machine> machine;
};

constexpr uint16_t KEY = 0xFFFF;
constexpr uint16_t NO_WAIT_SET = 0xFFFF;
enum Printed { NOTHING, HELP_AND_BANNER, BANNER };

struct TailCase {
    const char* tail;
    DisplayType display;
    uint16_t wait_time;
    uint8_t text_restore_disabled;
    uint8_t fade_enabled;
    uint16_t key_ends_wait;
    Printed printed;  // anything printed ends the program with exit code 0
};

// The sample tails, on a picture of 8 bits per pixel.
const TailCase TAIL_CASES[] = {
    {"", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"     ", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"/?", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"?", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, HELP_AND_BANNER},
    {"a?", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, HELP_AND_BANNER},
    {"/CGA?", DISPLAY_CGA, NO_WAIT_SET, 0, 0, 0, HELP_AND_BANNER},
    {"? /VER", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, HELP_AND_BANNER},
    {"/VER ?", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, BANNER},
    {"/ver", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, BANNER},
    {"/DIS /FAD /VER /CGA", DISPLAY_NONE, NO_WAIT_SET, 0xFF, 0xFF, 0, BANNER},
    {"/XY?", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"/W1?", DISPLAY_NONE, 1, 0, 0, 0, NOTHING},
    {"/W5/FAD", DISPLAY_NONE, 5, 0, 0, 0, NOTHING},
    {"/W05/FAD", DISPLAY_NONE, 5, 0, 0xFF, 0, NOTHING},
    {"/W05 /FAD", DISPLAY_NONE, 5, 0, 0xFF, 0, NOTHING},
    {"/W123", DISPLAY_NONE, 12, 0, 0, 0, NOTHING},
    {"/W7x", DISPLAY_NONE, 7, 0, 0, 0, NOTHING},
    {"/Wx7", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"/WAIT", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"/W", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"/W3 /W", DISPLAY_NONE, 3, 0, 0, 0, NOTHING},
    {"/W0", DISPLAY_NONE, 0, 0, 0, 0, NOTHING},
    {"/W00", DISPLAY_NONE, 0, 0, 0, 0, NOTHING},
    {"/W99", DISPLAY_NONE, 99, 0, 0, 0, NOTHING},
    {"/W12 /W3", DISPLAY_NONE, 3, 0, 0, 0, NOTHING},
    {"/W12 /Wx", DISPLAY_NONE, 12, 0, 0, 0, NOTHING},
    {"/w9", DISPLAY_NONE, 9, 0, 0, 0, NOTHING},
    {"/cga", DISPLAY_CGA, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"/Cga", DISPLAY_CGA, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"/ega", DISPLAY_EGA, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"/her", DISPLAY_HERCULES, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"/FADE", DISPLAY_NONE, NO_WAIT_SET, 0, 0xFF, 0, NOTHING},
    {"/KEYS/DIS", DISPLAY_NONE, NO_WAIT_SET, 0xFF, 0, KEY, NOTHING},
    {"/key /dis /fad /W10", DISPLAY_NONE, 10, 0xFF, 0xFF, KEY, NOTHING},
    {"/XYZ abc /FAD", DISPLAY_NONE, NO_WAIT_SET, 0, 0xFF, 0, NOTHING},
    {"/VSX ab /FAD", DISPLAY_NONE, NO_WAIT_SET, 0, 0xFF, 0, NOTHING},
    {"//FAD", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"/PAR /VGA", DISPLAY_VGA, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"/VGA /PAR", DISPLAY_PARADISE, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"/VG", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"/FA", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, NOTHING},
    {"  /HER  ", DISPLAY_HERCULES, NO_WAIT_SET, 0, 0, 0, NOTHING},
    // Bytes from 80h up are compared unfolded: "/\xE3GA" is no option.
    {"/\xE3GA /\xC3GA", DISPLAY_NONE, NO_WAIT_SET, 0, 0, 0, NOTHING},
};

TEST_F(OptionsTest, SampleTails) {
    for (const TailCase& c : TAIL_CASES) {
        SCOPED_TRACE(std::string("tail \"") + c.tail + "\"");
        ScanResult r = scan(c.tail);
        EXPECT_EQ(r.fault, "");
        EXPECT_EQ(r.state.display, c.display);
        EXPECT_EQ(r.state.options.wait_time, c.wait_time);
        EXPECT_EQ(r.state.options.text_restore_disabled, c.text_restore_disabled);
        EXPECT_EQ(r.state.options.fade_enabled, c.fade_enabled);
        EXPECT_EQ(r.state.options.key_ends_wait, c.key_ends_wait);
        switch (c.printed) {
        case NOTHING:
            EXPECT_EQ(r.exit_code, -1);
            EXPECT_EQ(r.console, "");
            break;
        case HELP_AND_BANNER:
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.console, help_printed() + BANNER_PRINTED);
            break;
        case BANNER:
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.console, BANNER_PRINTED);
            break;
        }
    }
}

// The scan sets the display type to "none chosen" before it reads the tail.
TEST_F(OptionsTest, DisplayStartsAsNoneChosen) {
    ASSERT_TRUE(load(""));
    state.display = DISPLAY_VGA;
    EXPECT_EQ(scan().state.display, DISPLAY_NONE);
}

TEST_F(OptionsTest, TextsAreExact) {
    EXPECT_EQ(std::string(VERSION_BANNER), BANNER_PRINTED + "$");

    // "?" prints two texts and then exits: nothing touches the display.
    ASSERT_TRUE(load("?"));
    machine->clear_trace();
    scan();
    EXPECT_EQ(pcsim::lines(machine->trace(), {"int 10", "out", "outw", "in"}),
              std::vector<std::string>{});
    EXPECT_EQ(pcsim::lines(machine->trace(), {"print"}).size(), 2u);
    EXPECT_EQ(pcsim::lines(machine->trace(), {"exit"}), std::vector<std::string>{"exit 00"});
}

// A super-VGA option chooses its chipset only for more than 4 bits per
// pixel, bits_per_pixel taken as a signed number.
TEST_F(OptionsTest, SuperVgaChoiceFollowsBitsPerPixel) {
    struct Chipset {
        const char* option;
        DisplayType display;
    };
    const Chipset chipsets[] = {
        {"/PAR", DISPLAY_PARADISE}, {"/ati", DISPLAY_ATI}, {"/TRI", DISPLAY_TRIDENT},
        {"/Tng", DISPLAY_TSENG},    {"/OAK", DISPLAY_OAK}, {"/vsa", DISPLAY_VESA},
    };
    const int16_t chipset_depths[] = {8, 5, 0x7FFF};
    const int16_t vga_depths[] = {4, 2, 1, 0, -1, int16_t(0x8000)};
    for (const Chipset& c : chipsets) {
        for (int16_t bpp : chipset_depths) {
            SCOPED_TRACE(std::string(c.option) + " bpp " + std::to_string(bpp));
            EXPECT_EQ(scan(c.option, bpp).state.display, c.display);
        }
        for (int16_t bpp : vga_depths) {
            SCOPED_TRACE(std::string(c.option) + " bpp " + std::to_string(bpp));
            EXPECT_EQ(scan(c.option, bpp).state.display, DISPLAY_VGA);
        }
    }
    // The plain display options do not depend on the picture.
    EXPECT_EQ(scan("/CGA", 8).state.display, DISPLAY_CGA);
    EXPECT_EQ(scan("/VGA", 1).state.display, DISPLAY_VGA);
}

// Tails that DOS would not form: the length byte is used as it stands.
class MalformedTailTest : public OptionsTest {
protected:
    // bytes[0] is the length byte at PSP:80h; the buffer runs to PSP:FFh.
    ScanResult scan_raw(const std::vector<uint8_t>& bytes,
                        const std::vector<uint8_t>& behind_buffer = {}) {
        EXPECT_TRUE(load(""));
        machine->set_raw_command_tail(bytes);
        // What lies behind PSP:FFh (the first bytes of the program image)
        // is chosen so that reading it would complete an option.
        for (size_t i = 0; i < behind_buffer.size(); ++i)
            machine->ram()[machine->image_start() + i] = behind_buffer[i];
        return scan();
    }

    static std::vector<uint8_t> full_buffer(uint8_t length, const std::string& last) {
        std::vector<uint8_t> b(128, ' ');
        b[0] = length;
        std::copy(last.begin(), last.end(), b.end() - long(last.size()));
        return b;
    }
};

TEST_F(MalformedTailTest, LengthPastCarriageReturnScansBufferBytes) {
    std::vector<uint8_t> b = {12, ' ', 0x0D, '/', 'F', 'A', 'D', 0x0D, '/', 'W', '4', '2', 0x0D};
    ScanResult r = scan_raw(b);
    EXPECT_EQ(r.state.options.fade_enabled, 0xFF);
    EXPECT_EQ(r.state.options.wait_time, 42);
}

TEST_F(MalformedTailTest, NothingBehindTheBufferIsRead) {
    // Without a carriage return, tokens at the buffer's end would reach the
    // image's first bytes, "D7" here.
    struct Case {
        uint8_t length;
        const char* last;
    };
    const Case cases[] = {{255, "/FA"}, {255, "/W"}, {127, "/FA"}, {126, "/W"}, {255, "/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.last) + " length " + std::to_string(c.length));
        ScanResult r = scan_raw(full_buffer(c.length, c.last), {'D', '7', '7'});
        EXPECT_EQ(r.fault, "");
        EXPECT_EQ(r.exit_code, -1);
        EXPECT_EQ(r.state.options.fade_enabled, 0);
        EXPECT_EQ(r.state.options.wait_time, 0xFFFF);
    }
    // A scan that ran on behind the buffer would find "/FAD" there.
    ScanResult r = scan_raw(full_buffer(255, ""), {'/', 'F', 'A', 'D'});
    EXPECT_EQ(r.state.options.fade_enabled, 0);
    // The last byte of the buffer is still read.
    r = scan_raw(full_buffer(255, "/W1"), {'7'});
    EXPECT_EQ(r.state.options.wait_time, 1);
    r = scan_raw(full_buffer(255, "/FAD"));
    EXPECT_EQ(r.state.options.fade_enabled, 0xFF);
}

// A length byte of 80h or more is an unsigned count: the scan runs, it does
// not take it as negative.
TEST_F(MalformedTailTest, LongLengthIsUnsigned) {
    std::vector<uint8_t> b = full_buffer(200, "");
    const char fad[] = "/FAD";
    std::copy(fad, fad + 4, b.begin() + 1);
    EXPECT_EQ(scan_raw(b).state.options.fade_enabled, 0xFF);
}

}  // namespace
