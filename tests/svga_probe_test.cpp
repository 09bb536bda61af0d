// The super-VGA chipset probe on every model: which test answers, what each
// step reads and writes, the VESA mode-list walk and its bound, the ROM
// signature comparison, and the interrupt state throughout.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_adapter.h"
#include "pcsim/adapters/svga.h"
#include "test_support.h"

namespace {

using namespace selfpic;

std::vector<uint8_t> probe_file() {
    return test::picture_file(test::raw_picture(640, 480, 640, 8, 2, {0xC0, 0x00}));
}

struct ProbeRun {
    DisplayType result = 0;
    std::vector<std::string> ports;  // port accesses, status reads without value
    std::vector<std::string> all;
};

// Runs the probe alone; `before` runs first inside the program's run (after
// the load, so it may patch the ROM or registers).
ProbeRun probe(pcsim::Machine& m, const std::function<void()>& before = [] {}) {
    ProbeRun r;
    size_t mark = 0;
    test::run_phase(m, probe_file(), [&] {
        before();
        mark = m.trace().size();
        r.result = probe_svga_chipset();
    }, "", 0);
    r.all = pcsim::lines(pcsim::Trace(m.trace().begin() + long(mark), m.trace().end()));
    for (const std::string& l : r.all) {
        if (l.compare(0, 3, "in ") == 0 || l.compare(0, 3, "out") == 0)
            r.ports.push_back(l == "in 3DA" || l.compare(0, 7, "in 3DA ") == 0   ? "in 3DA"
                              : l.compare(0, 7, "in 3BA ") == 0 ? "in 3BA"
                                                                  : l);
    }
    return r;
}

std::unique_ptr<pcsim::Machine> vesa_machine(const pcsim::VesaConfig& config) {
    return std::make_unique<pcsim::Machine>(pcsim::make_vesa(config));
}

const std::vector<std::string> TRIDENT_READ_04 = {"out 3C4 0B", "in 3C5 04"};

// A Tseng ET4000 whose CRT controller register 33h ignores writes.
class TsengFixed33 : public pcsim::Tseng {
protected:
    bool ext_write(Unit unit, uint8_t index, uint8_t value) override {
        if (unit == CRTC && index == 0x33) return true;
        return Tseng::ext_write(unit, index, value);
    }
};

// ------------------------------------------------------------ answers

struct ModelCase {
    const char* name;
    std::function<std::unique_ptr<pcsim::Machine>()> make;
    DisplayType result;
    bool tseng_key_written;  // 3BFh and the mode control port written
};

TEST(Probe, AnswerOfEveryModel) {
    auto named = [](const char* adapter) {
        return [adapter] { return pcsim::make_machine(adapter); };
    };
    auto with = [](std::unique_ptr<pcsim::Adapter> (*f)(uint8_t), uint8_t id) {
        return [f, id] { return std::make_unique<pcsim::Machine>(f(id)); };
    };
    const ModelCase cases[] = {
        {"vga", named("vga"), DISPLAY_VGA, true},
        {"ega", named("ega"), DISPLAY_VGA, true},
        {"cga", named("cga"), DISPLAY_VGA, true},
        {"hercules", named("hercules"), DISPLAY_VGA, true},
        {"paradise", named("paradise"), DISPLAY_PARADISE, false},
        {"ati", named("ati"), DISPLAY_ATI, false},
        {"trident 04h", named("trident"), DISPLAY_TRIDENT, false},
        {"trident 03h", with(pcsim::make_trident, 0x03), DISPLAY_TRIDENT, false},
        {"trident 13h", with(pcsim::make_trident, 0x13), DISPLAY_TRIDENT, false},
        {"trident 23h", with(pcsim::make_trident, 0x23), DISPLAY_TRIDENT, false},
        {"trident 83h", with(pcsim::make_trident, 0x83), DISPLAY_TRIDENT, false},
        {"trident 93h", with(pcsim::make_trident, 0x93), DISPLAY_TRIDENT, false},
        {"trident 02h", with(pcsim::make_trident, 0x02), DISPLAY_VGA, false},
        {"trident 01h: next tests", with(pcsim::make_trident, 0x01), DISPLAY_VGA, true},
        {"trident 33h: next tests", with(pcsim::make_trident, 0x33), DISPLAY_VGA, true},
        {"oak 067", named("oak"), DISPLAY_OAK, false},
        {"oak 077", [] { return std::make_unique<pcsim::Machine>(pcsim::make_oak(0x077)); },
         DISPLAY_OAK, false},
        {"tseng", named("tseng"), DISPLAY_TSENG, true},
        {"tseng, 33h fixed",
         [] { return std::make_unique<pcsim::Machine>(std::make_unique<TsengFixed33>()); },
         DISPLAY_VGA, true},
        {"vesa", named("vesa"), DISPLAY_VESA, false},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        ProbeRun r = probe(*m);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(test::count_lines(r.all, "cli"), 0u);
        EXPECT_EQ(test::count_lines(r.ports, "out 3BF 03") == 1, c.tseng_key_written);
    }
}

TEST(Probe, PlainVgaRunsEveryTestInOrder) {
    // No VESA BIOS, no signature, SR 0Bh not a Trident id, 3DEh floating:
    // the Tseng tests run on the colour ports (misc output bit 0 set), find
    // attribute 16h unchanged and answer VGA without the CRTC test.
    auto m = pcsim::make_machine("vga");
    ProbeRun r = probe(*m);
    EXPECT_EQ(r.result, DISPLAY_VGA);
    ASSERT_GE(r.all.size(), 1u);
    EXPECT_EQ(r.all[0].substr(0, 14), "int 10 ax=4F00");
    ASSERT_GE(r.ports.size(), 2u);
    std::vector<std::string> tail(r.ports.begin() + 2, r.ports.end());
    const std::string old = r.ports.size() > 9 ? r.ports[9].substr(7) : "";
    const std::string flipped = [&] {
        char buf[8];
        snprintf(buf, sizeof buf, "%02X", unsigned(strtoul(old.c_str(), nullptr, 16) ^ 0x10));
        return std::string(buf);
    }();
    EXPECT_EQ(r.ports[0], "out 3C4 0B");
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "out 3DE 1A", "in 3DE FF", "in 3CC 67", "out 3BF 03", "out 3D8 A0",
                        "in 3DA", "out 3C0 36", "in 3C1 " + old,
                        "in 3DA", "out 3C0 36", "out 3C0 " + flipped,
                        "in 3DA", "out 3C0 36", "in 3C1 " + old,
                        "in 3DA", "out 3C0 36", "out 3C0 " + old}));
}

TEST(Probe, TsengRegisterSequences) {
    // The full sequence on the ET4000 model, colour ports, then monochrome
    // ports with misc output bit 0 clear.
    for (bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour" : "monochrome");
        auto m = pcsim::make_machine("tseng");
        ProbeRun r = probe(*m, [&] {
            if (!colour) m->out8(0x3C2, 0x66);
        });
        EXPECT_EQ(r.result, DISPLAY_TSENG);
        ASSERT_EQ(r.ports.size(), 25u);
        const std::string b = colour ? "3D" : "3B";
        const std::string misc = colour ? "67" : "66";
        auto at = [&](size_t i) { return r.ports[i]; };
        const std::string a_old = at(9).substr(7), a_new = at(15).substr(7);
        const std::string c_old = at(21).substr(7), c_new = at(23).substr(7);
        auto hex = [](unsigned v) {
            char buf[4];
            snprintf(buf, sizeof buf, "%02X", v & 0xFF);
            return std::string(buf);
        };
        const unsigned ao = unsigned(strtoul(a_old.c_str(), nullptr, 16));
        const unsigned co = unsigned(strtoul(c_old.c_str(), nullptr, 16));
        const std::vector<std::string> want = {
            "out 3C4 0B", "in 3C5 FF", "out 3DE 1A", "in 3DE FF", "in 3CC " + misc,
            "out 3BF 03", "out " + b + "8 A0",
            "in " + b + "A", "out 3C0 36", "in 3C1 " + a_old,
            "in " + b + "A", "out 3C0 36", "out 3C0 " + hex(ao ^ 0x10),
            "in " + b + "A", "out 3C0 36", "in 3C1 " + a_new,
            "in " + b + "A", "out 3C0 36", "out 3C0 " + a_old,
            "in 3CC " + misc, "out " + b + "4 33", "in " + b + "5 " + c_old,
            "out " + b + "5 " + hex(co ^ 0x0F), "in " + b + "5 " + c_new,
            "out " + b + "5 " + c_old};
        // SR 0Bh on the Tseng model is whatever it reads; compare the rest.
        std::vector<std::string> got = r.ports;
        got[1] = want[1];
        EXPECT_EQ(got, want);
        EXPECT_EQ(hex(ao ^ 0x10), a_new);
        EXPECT_EQ(hex(co ^ 0x0F), c_new);
    }
}

TEST(Probe, EarlyAnswersTouchNothingAfterThem) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<pcsim::Machine>()> make;
        std::vector<std::string> ports;
    } cases[] = {
        {"vesa", [] { return pcsim::make_machine("vesa"); }, {}},
        {"paradise", [] { return pcsim::make_machine("paradise"); }, {}},
        {"ati", [] { return pcsim::make_machine("ati"); }, {}},
        {"trident", [] { return pcsim::make_machine("trident"); }, TRIDENT_READ_04},
        {"trident 02h",
         [] { return std::make_unique<pcsim::Machine>(pcsim::make_trident(0x02)); },
         {"out 3C4 0B", "in 3C5 02"}},
        {"oak", [] { return pcsim::make_machine("oak"); },
         {"out 3C4 0B", "in 3C5 FF", "out 3DE 1A", "in 3DE 5A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        ProbeRun r = probe(*m);
        std::vector<std::string> got = r.ports;
        if (std::string(c.name) == "oak" && got.size() > 1) got[1] = "in 3C5 FF";
        EXPECT_EQ(got, c.ports);
        ASSERT_GE(r.all.size(), 1u);
        EXPECT_EQ(r.all[0].substr(0, 14), "int 10 ax=4F00");
    }
}

// ------------------------------------------------------------ VESA

TEST(Probe, VesaModeList) {
    struct Case {
        const char* name;
        std::vector<uint16_t> modes;
        bool terminated;
        uint16_t status;
        DisplayType result;
    } cases[] = {
        {"0101h listed", {0x100, 0x101, 0x103}, true, 0x004F, DISPLAY_VESA},
        {"0101h last", {0x100, 0x103, 0x105, 0x101}, true, 0x004F, DISPLAY_VESA},
        {"0101h missing", {0x100, 0x103, 0x105}, true, 0x004F, DISPLAY_VGA},
        {"0101h behind the end", {0x100, 0xFFFF, 0x101}, true, 0x004F, DISPLAY_VGA},
        {"empty list", {}, true, 0x004F, DISPLAY_VGA},
        {"014Fh: list not read", {0x101}, true, 0x014F, DISPLAY_VGA},
        {"004Eh", {0x101}, true, 0x004E, DISPLAY_VGA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pcsim::VesaConfig config;
        config.modes = c.modes;
        config.list_terminated = c.terminated;
        config.status = c.status;
        auto m = vesa_machine(config);
        bool buffer_untouched = false;
        ProbeRun r = probe(*m);
        buffer_untouched = true;
        for (uint8_t b : state.vbe_controller_info) buffer_untouched &= b == 0;
        EXPECT_EQ(r.result, c.result);
        // The probe writes nothing into the buffer itself: a BIOS that
        // fails leaves it all zero.
        if (c.status != 0x004F) {
            EXPECT_TRUE(buffer_untouched);
        }
    }
}

TEST(Probe, Vbe2BlockOfFullSizeKeepsWhatLiesBehindAndItsListIsRead) {
    // A VBE 2.0 BIOS writes 512 bytes and puts the mode list inside them
    // (the ROM holds none).  Everything behind the 512 bytes keeps its
    // contents: the rest of the shared storage, the tick countdown and the
    // saved timer vector.
    struct Case { std::vector<uint16_t> modes; DisplayType result; } cases[] = {
        {{0x100, 0x101, 0x103}, DISPLAY_VESA},
        {{0x100, 0x103, 0x105}, DISPLAY_VGA},
    };
    for (const auto& c : cases) {
        pcsim::VesaConfig config;
        config.modes = c.modes;
        config.vbe2_block = true;
        auto m = vesa_machine(config);
        ProbeRun r = probe(*m, [] {
            std::memset(&state.row_table, 0xEE, sizeof state.row_table);
            state.tick_countdown = 0x1234;
            state.saved_tick_vector = {0x5678, 0x9ABC};
        });
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(std::memcmp(state.vbe_controller_info, "VESA", 4), 0);
        const uint8_t* storage = reinterpret_cast<const uint8_t*>(&state.row_table);
        const std::vector<uint8_t> behind(storage + 512, storage + sizeof state.row_table);
        EXPECT_EQ(behind, std::vector<uint8_t>(behind.size(), 0xEE));
        EXPECT_EQ(state.tick_countdown, 0x1234);
        EXPECT_EQ(state.saved_tick_vector.offset, 0x5678);
        EXPECT_EQ(state.saved_tick_vector.segment, 0x9ABC);
    }
}

TEST(Probe, VesaFirstEvenWhenAChipsetWouldAnswer) {
    // A VESA BIOS on a card that also carries the Paradise signature.
    for (uint16_t status : {0x004F, 0x014F}) {
        pcsim::VesaConfig config;
        config.status = status;
        auto m = vesa_machine(config);
        ProbeRun r = probe(*m, [&] { std::memcpy(m->ram() + 0xC007D, "VGA=", 4); });
        EXPECT_EQ(r.result, status == 0x004F ? DISPLAY_VESA : DISPLAY_PARADISE);
        EXPECT_EQ(r.ports, std::vector<std::string>{});
    }
}

TEST(Probe, UnterminatedModeListEndsAtItsSegmentEnd) {
    // The list at C000:0200h has no FFFFh, and everything behind it up to
    // C000:FFFFh is zero.  The word at FFFEh is still read; the walk does
    // not wrap to C000:0000h.
    struct Case {
        const char* name;
        uint32_t plant;  // linear address of a 0101h word
        DisplayType result;
    } cases[] = {
        {"0101h at C000:FFFEh", 0xCFFFE, DISPLAY_VESA},
        {"0101h only at C000:0000h", 0xC0000, DISPLAY_VGA},
        {"0101h only at D000:0000h", 0xD0000, DISPLAY_VGA},
        {"no 0101h anywhere", 0, DISPLAY_VGA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pcsim::VesaConfig config;
        config.modes = {0x100, 0x103};
        config.list_terminated = false;
        auto m = vesa_machine(config);
        ProbeRun r = probe(*m, [&] {
            uint8_t* ram = m->ram();
            std::memset(ram + 0xC0204, 0, 0x10000 - 0x204);
            if (c.plant) ram[c.plant] = 0x01, ram[c.plant + 1] = 0x01;
        });
        EXPECT_EQ(r.result, c.result);
    }
}

// ------------------------------------------------------------ helpers

// Counts the reads of display memory, where the comparison can be watched.
class CountingAdapter : public test::FakeAdapter {
public:
    int reads = 0;
    uint8_t memory_read(uint32_t linear, bool& mapped) override {
        ++reads;
        return FakeAdapter::memory_read(linear, mapped);
    }
};

TEST(Probe, CompareRomBytesStopsAtFirstDifference) {
    struct Case {
        const char* memory;
        const char* bytes;
        uint16_t count;
        bool equal;
        int reads;
    } cases[] = {
        {"VGA=", "VGA=", 4, true, 4},
        {"VXA=", "VGA=", 4, false, 2},
        {"XGA=", "VGA=", 4, false, 1},
        {"VGA?", "VGA=", 4, false, 4},
        {"VGA?", "VGA=", 3, true, 3},
        {"761295520", "761295520", 9, true, 9},
        {"761295521", "761295520", 9, false, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.memory) + " / " + c.bytes);
        auto a = std::make_unique<CountingAdapter>();
        CountingAdapter* card = a.get();
        std::memcpy(card->memory.data() + 0x31, c.memory, std::strlen(c.memory));
        pcsim::Machine m(std::move(a));
        bool equal = !c.equal;
        test::run_phase(m, probe_file(), [&] {
            card->reads = 0;
            equal = compare_rom_bytes(c.bytes, {0x0031, 0xA000}, c.count);
        }, "", 0);
        EXPECT_EQ(equal, c.equal);
        EXPECT_EQ(card->reads, c.reads);
    }
}

TEST(Probe, ReadIndexedRegister) {
    auto m = pcsim::make_machine("trident");
    uint8_t id = 0, map_mask = 0;
    size_t mark = 0;
    test::run_phase(*m, probe_file(), [&] {
        mark = m->trace().size();
        id = read_indexed_register(0x0B, 0x3C4);
        map_mask = read_indexed_register(0x02, 0x3C4);
    }, "", 0);
    EXPECT_EQ(id, 0x04);
    EXPECT_EQ(map_mask, 0x03);  // text mode's planes 0 and 1
    EXPECT_EQ(pcsim::lines(pcsim::Trace(m->trace().begin() + long(mark), m->trace().end())),
              (std::vector<std::string>{"out 3C4 0B", "in 3C5 04", "out 3C4 02", "in 3C5 03"}));
}

}  // namespace
