// Runs DOS programs in DOSBox, headless, one fresh folder per run: the
// folder is drive C:, RUN.BAT stuffs keys, runs the command with its
// console output in OUT.TXT, writes its exit code to RC.TXT, dumps the
// screen with SCRDUMP and asks KEYSTAT whether a key still waits.
#pragma once
#include <stdint.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tools/picture_file.h"
#include "tools/screen_dump.h"

namespace dosbox {

struct DosboxRun {
    std::string machine = "vgaonly";  // DOSBox machine= value
    // Files copied into C:\ (8.3 names), in addition to the DOS tools.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    std::string keys;     // character codes stuffed into the keyboard buffer first
    std::string command;  // e.g. "SELFPIC /DIS /W00"
    std::string dump;     // SCRDUMP kind ("m13", "planar", ...); empty: no dump
    int timeout_seconds = 30;
};

struct Result {
    std::string error;      // empty when DOSBox ran and reported back
    std::string console;    // the command's console output, byte for byte
    int exit_code = -1;     // the command's exit code (errorlevel)
    std::vector<uint8_t> dump;  // SCRDUMP's file, empty when none was asked
    int key_waiting = -1;   // KEYSTAT: 1 a key waits, 0 none, -1 unknown
    uint8_t key_code = 0;   // the waiting key's character code
    double seconds = 0;     // wall time of the whole DOSBox run
};

Result run(const DosboxRun& run);
// Runs each in its own DOSBox at the same time; results in the same order.
std::vector<Result> run_all(const std::vector<DosboxRun>& runs);

using selfpic::tools::Screen;
// Decodes a SCRDUMP file of the given kind ("m13", "planar", ...).
inline Screen decode_dump(const std::string& kind, const std::vector<uint8_t>& dump) {
    return selfpic::tools::decode_screen_dump(kind, dump);
}

// A self-displaying picture file made from the real program image.
std::vector<uint8_t> picture_exe(const selfpic::tools::Picture& picture);
// The sample SELFPIC.EXE the build wrote.
std::vector<uint8_t> sample_exe();

// A pseudo-random generator the tests use for their pictures.
struct Random {
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// A palette of pseudo-random components, multiples of 4 (exact in the DAC).
std::array<uint8_t, 768> random_palette(uint32_t seed);

// Pixels in runs of random lengths, 1 to `longest`, of random colours
// below 2^bits, row after row with runs carried over row ends.
std::vector<uint8_t> run_pixels(uint32_t seed, int width, int height, int bits, int longest = 12);

// A run of `exe` as SELFPIC.EXE with the given options on its command line
// ("" for none), on the given machine, its screen dumped as `dump` (""
// for no dump).
DosboxRun selfpic_run(const std::vector<uint8_t>& exe, const std::string& options,
                      const std::string& dump = "", const std::string& machine = "vgaonly");

// A run that showed a picture: what DOSBox reported and the decoded dump.
struct Shown {
    Result result;
    Screen screen;
    bool ok = false;  // DOSBox reported back and the dump decoded
};
// Checks the result of run `r`: adds a test failure unless DOSBox reported
// back, the program exited with `exit_code` and printed nothing, and its
// dump (of kind r.dump) decoded.  Call sites ASSERT_TRUE(shown.ok).
Shown check_shown(const DosboxRun& r, const Result& result, int exit_code = 0);
// Runs `r` and checks its result as check_shown does.
Shown show(const DosboxRun& r, int exit_code = 0);
// Runs each of `runs` at the same time, as run_all does, and checks each
// result as check_shown does, traced with its machine and command line.
std::vector<Shown> show_all(const std::vector<DosboxRun>& runs, int exit_code = 0);

}  // namespace dosbox

namespace dosbox {

// Compares a screen with a picture drawn from its top-left corner: where
// the picture covers the screen the colour numbers must equal the
// picture's, elsewhere 0 (the cleared screen).  Returns "" when they
// match, else where and how they differ.
std::string compare_screen(const Screen& screen, const std::vector<uint8_t>& pixels, int width,
                           int height);

// The DAC values a palette shows: every component shifted right by 2.
std::vector<uint8_t> dac_of(const std::array<uint8_t, 768>& palette, int entries = 256);
// Compares the first `entries` DAC entries of a screen with a palette's
// DAC values; "" when they match, else the first entries that differ.
std::string compare_dac(const Screen& screen, const std::array<uint8_t, 768>& palette,
                        int entries = 256);

}  // namespace dosbox
