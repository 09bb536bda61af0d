// Helpers for tests that run the program on the simulated PC: make a picture
// file from explicit rows, run it on a named machine, call single phases,
// and read display memory and the trace back.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pcsim/adapters/ega.h"
#include "pcsim/machine.h"
#include "selfpic/phases.h"
#include "selfpic/picture/picture.h"
#include "selfpic/platform/sim/sim_runner.h"
#include "tools/picture_file.h"

namespace selfpic::test {

// A picture whose header fields and stored rows are given as they are.
// The help text as the program must print it, line by line.
inline const char* const HELP_LINES[16] = {
    "Command line display overrides:",
    "/CGA - CGA card",
    "/EGA - EGA card",
    "/VGA - VGA and super VGA cards",
    "/HER - Hercules monochrome card",
    "/PAR - Paradise super VGA 640 by 480 - 512K or better",
    "/OAK - Oak Technologies super VGA 640 by 480 - 512K or better",
    "/ATI - ATI super VGA 640 by 480 - 512K or better",
    "/TRI - Trident 8900 super VGA 640 by 480 - 512K or better",
    "/TNG - Tseng Labs 4000 super VGA 640 by 480 - 512K or better",
    "/VSA - VESA 640 by 480 - 512K or better",
    "/VER - Displays version information",
    "/DIS - Disables return to text mode",
    "/Wnn - Wait nn seconds (00-99) and then exit",
    "/KEY - Allows /Wnn switch to be interrupted by a keypress",
    "/FAD - Fade in and out (VGA only)",
};

inline std::string help_printed() {
    std::string s;
    for (const char* line : HELP_LINES) s += std::string("       ") + line + "\r\n";
    return s;
}


inline tools::Picture raw_picture(int16_t width, int16_t height, int16_t bytes_per_row,
                                  int16_t bits_per_pixel, uint16_t encoding,
                                  std::vector<uint8_t> rows) {
    tools::Picture p;
    p.width = width;
    p.height = height;
    p.bytes_per_row = bytes_per_row;
    p.bits_per_pixel = bits_per_pixel;
    p.encoding = encoding;
    p.rows = std::move(rows);
    return p;
}

inline std::vector<uint8_t> picture_file(const tools::Picture& picture) {
    return tools::make_picture_file(tools::blank_program_image(), picture);
}

// A palette whose entry i is (i, 255 - i, i / 2), distinct per entry.
inline std::array<uint8_t, 768> ramp_palette() {
    std::array<uint8_t, 768> p{};
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = uint8_t(i);
        p[3 * i + 1] = uint8_t(255 - i);
        p[3 * i + 2] = uint8_t(i / 2);
    }
    return p;
}

// The key pushed before a run so that the default wait for a key ends.
constexpr pcsim::Key TEST_KEY = {'q', 0x10};

struct ProgramRun {
    std::unique_ptr<pcsim::Machine> machine;
    sim::RunResult result;
    pcsim::Machine& m() { return *machine; }
    std::vector<std::string> trace(const std::vector<std::string>& prefixes = {}) const {
        return pcsim::lines(machine->trace(), prefixes);
    }
};

inline std::unique_ptr<pcsim::Machine> machine(const std::string& adapter) {
    auto m = pcsim::make_machine(adapter);
    EXPECT_TRUE(m) << "no machine " << adapter;
    return m;
}

// Runs a whole picture file, with a key waiting for the default wait.
inline ProgramRun run_file(const std::string& adapter, const std::vector<uint8_t>& file,
                    const std::string& tail = "", bool push_key = true) {
    ProgramRun r{machine(adapter), {}};
    if (!r.machine) return r;
    if (push_key) r.machine->push_key(TEST_KEY);
    r.result = sim::run_picture_file(*r.machine, file, tail);
    return r;
}

inline ProgramRun run_picture(const std::string& adapter, const tools::Picture& picture,
                       const std::string& tail = "", bool push_key = true) {
    return run_file(adapter, picture_file(picture), tail, push_key);
}

// Runs one phase (or any part of the program) on a machine prepared with
// `file`: the program's state is at its load values, the trace starts
// empty.  Returns the machine's run result (-1 when the code returned).
inline int run_phase(pcsim::Machine& m, const std::vector<uint8_t>& file,
                     const std::function<void()>& body, const std::string& tail = "",
                     unsigned tick_period_us = 200) {
    EXPECT_TRUE(sim::prepare(m, file, tail));
    m.clear_trace();
    const int rc = m.run(body, tick_period_us);
    EXPECT_EQ(m.fault(), "");
    return rc;
}

// `count` bytes of the processor's view of memory from `linear` on.
inline std::vector<uint8_t> memory(pcsim::Machine& m, uint32_t linear, size_t count) {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = m.read8(linear + uint32_t(i));
    return out;
}

// `count` bytes of EGA/VGA bit plane `plane` from offset `offset` of
// A000h, read from the adapter model directly.
inline std::vector<uint8_t> plane_bytes(pcsim::Machine& m, int plane, uint16_t offset,
                                        size_t count) {
    auto* ega = dynamic_cast<pcsim::Ega*>(m.adapter());
    EXPECT_TRUE(ega) << "not an EGA or VGA";
    if (!ega) return {};
    const uint8_t* p = ega->plane(plane) + offset;
    return std::vector<uint8_t>(p, p + count);
}

// The lines of `trace` that start with `prefix`.
inline size_t count_lines(const std::vector<std::string>& trace, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& l : trace) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

inline std::vector<uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(v));
    return out;
}

}  // namespace selfpic::test
