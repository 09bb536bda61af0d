// Runs the whole program on the simulated PC for one input that chooses the
// display adapter, the picture's header fields and palette, its rows, the
// command tail and the keys that wait in the keyboard buffer.  A run fails
// when the simulated PC faults (a read behind the image or the tail, a store
// outside video memory, a run that does not end), when the program returns
// instead of exiting, or when it exits with a code other than 0, 1, 2 or the
// character code of the key that ends its wait (and then only after a
// keyboard read or check).  With no key waiting, a wait for a key ends at
// the read, where the simulated PC stops the run: no failure.  Sanitizer
// reports fail the run as well, in the build that has them.
//
// Built two ways from this one file:
//  - with SELFPIC_LIBFUZZER: the libFuzzer target, which aborts on a failure;
//  - without: `selfpic_fuzz_replay PATH...`, which runs every file (or every
//    file in a folder) once, names each that fails and ends with
//    "N passed, N failed"; `selfpic_fuzz_replay --make-corpus DIR` writes
//    the seed corpus.
//
// The input is read front to back by a small structured reader, one field
// after another, so that a mutation of one byte changes one choice:
//
//   adapter    1 byte   index into ADAPTERS
//   width      dim      see read_dimension()
//   height     dim
//   bits       1 byte   index into BITS, or F0h-FFh then a raw 16-bit word
//   bytes/row  1 byte   00h: the natural length; FEh/FFh then a raw word;
//                       else the natural length plus the byte as signed
//   encoding   1 byte   even: run-length (2); odd: the byte shifted right
//   palette    1 byte   seed of the generated palette entries
//              1 byte   n: entries given here (n % 17), 3 bytes each
//   tail       1 byte   kind (TailKind, the byte % 4); bit 2: a CR behind
//                       the characters of a LONG_LENGTH tail
//              1 byte   count of tail codes (% 128), then the codes: E0h-FEh
//                       one of TAIL_TOKENS, FFh then one literal byte, else
//                       the byte itself; for LONG_LENGTH one more byte, the
//                       length byte above 126 (127 + byte % 129); for the
//                       raw kinds a filler byte for the rest of the buffer
//   keys       1 byte   count (% 4), then one character code per key
//   rows       1 byte   even: the rest of the input is the rows; odd: the
//                       rows are generated from the header (pattern seed =
//                       the byte), cut after the next 16-bit word's count
//                       of bytes (FFFFh: not cut), and the rest follows
//
// Missing bytes read as zero, so any prefix of an input is an input.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pcsim/machine.h"
#include "selfpic/phases.h"
#include "selfpic/platform/sim/sim_runner.h"
#include "tools/picture_file.h"

namespace {

// Timer tick period in microseconds: small, so that a 99-second wait
// (1782 ticks) takes about 0.2 s; much smaller, and delivering the ticks
// costs more than the run.
constexpr unsigned TICK_PERIOD_US = 100;

// Machine operations after which a run counts as one that does not end.
// The largest run these inputs can make (640x480 rows read from a full
// image, two fades, a retrace wait that gives up) stays below 4M; a lower
// bound than the machine's own lets the sanitizer build report the loop
// well within the fuzzer's time-out.
constexpr uint64_t RUN_OPERATIONS = 16u << 20;

// The program is loaded at PSP segment 0800h; its image must end below the
// display memory at A0000h.
constexpr size_t MAX_ROW_BYTES = 0xA0000 - 0x8100 - selfpic::tools::ROWS_OFFSET;
// Generated rows are made only up to this many bytes before coding.
constexpr size_t MAX_GENERATED_BYTES = 1 << 20;

// ------------------------------------------------------------ adapters

struct AdapterChoice {
    const char* name;
    // Null: the registry's model of that name.
    std::unique_ptr<pcsim::Adapter> (*make)();
};

pcsim::VesaConfig vesa_with(void (*change)(pcsim::VesaConfig&)) {
    pcsim::VesaConfig c;
    change(c);
    return c;
}

const AdapterChoice ADAPTERS[] = {
    {"vga", nullptr},
    {"cga", nullptr},
    {"ega", nullptr},
    {"ega-10h", nullptr},
    {"hercules", nullptr},
    {"none", nullptr},
    {"paradise", nullptr},
    {"ati", nullptr},
    {"trident", nullptr},
    {"tseng", nullptr},
    {"oak", nullptr},
    {"vesa", nullptr},
    {"no card", [] { return std::unique_ptr<pcsim::Adapter>(); }},
    {"vga-13h", [] { return pcsim::make_vga(0x13); }},
    {"trident-8800", [] { return pcsim::make_trident(0x02); }},
    {"trident-93h", [] { return pcsim::make_trident(0x93); }},
    {"oak-077", [] { return pcsim::make_oak(0x077); }},
    {"vesa-failed",
     [] { return pcsim::make_vesa(vesa_with([](pcsim::VesaConfig& c) { c.status = 0x014F; })); }},
    {"vesa-no-101h", [] {
         return pcsim::make_vesa(vesa_with([](pcsim::VesaConfig& c) { c.modes = {0x100, 0x103}; }));
     }},
    {"vesa-unterminated", [] {
         return pcsim::make_vesa(vesa_with([](pcsim::VesaConfig& c) { c.list_terminated = false; }));
     }},
    {"vesa-4k-granularity", [] {
         return pcsim::make_vesa(vesa_with([](pcsim::VesaConfig& c) { c.win_granularity = 4; }));
     }},
    {"vesa-no-window-function", [] {
         return pcsim::make_vesa(vesa_with([](pcsim::VesaConfig& c) { c.window_function = false; }));
     }},
    {"vesa-1.2", [] {
         return pcsim::make_vesa(vesa_with([](pcsim::VesaConfig& c) {
             c.version_major = 1;
             c.version_minor = 2;
         }));
     }},
    {"vesa-1024-pitch", [] {
         return pcsim::make_vesa(
             vesa_with([](pcsim::VesaConfig& c) { c.bytes_per_scan_line = 1024; }));
     }},
};
constexpr size_t ADAPTER_COUNT = sizeof ADAPTERS / sizeof ADAPTERS[0];

std::unique_ptr<pcsim::Machine> make_machine(const AdapterChoice& a) {
    if (!a.make) return pcsim::make_machine(a.name);
    return std::make_unique<pcsim::Machine>(a.make());
}

// ------------------------------------------------------------ the input

// Values at and around the screen sizes, the limits and the sign bit.
const int16_t NOTABLE_DIMENSIONS[] = {0,   1,    2,    7,    8,     9,     199,    200,   201,
                                      319, 320,  321,  347,  348,   349,   350,    351,   479,
                                      480, 481,  639,  640,  641,   719,   720,    721,   1024,
                                      4096, 8191, 16384, 32767, -1, -2, -32768};
constexpr size_t NOTABLE_COUNT = sizeof NOTABLE_DIMENSIONS / sizeof NOTABLE_DIMENSIONS[0];

// 8 first: the delivered pictures' depth.
const int16_t BITS[] = {8, 1, 4, 2, 3, 5, 6, 7, 0};

// Everything the command tail scan knows, in several spellings.
const char* const TAIL_TOKENS[] = {
    "/CGA", "/EGA", "/VGA", "/HER", "/VER", "/DIS", "/PAR", "/ATI", "/TNG", "/TRI", "/OAK",
    "/VSA", "/W",   "/KEY", "/FAD", "?",    " ",    "/W0",  "/W00", "/W05", "/W1",  "/W99",
    "/w9",  "/vga", "/Fad", "/kEy", "/W5",  "\r",   "/",    "/VG",  "/W3"};
constexpr size_t TAIL_TOKEN_COUNT = sizeof TAIL_TOKENS / sizeof TAIL_TOKENS[0];
static_assert(TAIL_TOKEN_COUNT == 0xFF - 0xE0, "tokens fill codes E0h to FEh");

enum TailKind : uint8_t {
    AS_DOS_FORMS_IT,  // at most 126 characters, CR behind
    RAW_WITH_CR,      // the length byte counts the characters, CR behind
    RAW_WITHOUT_CR,   // the buffer is filled to its end, no CR in it
    LONG_LENGTH,      // a length byte of 127 to 255 over a full buffer
};

constexpr size_t TAIL_BUFFER = 127;  // PSP:81h to PSP:FFh

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() {
        uint16_t low = byte();
        return uint16_t(low | (byte() << 8));
    }
    std::vector<uint8_t> rest() {
        std::vector<uint8_t> r(data_ + std::min(at_, size_), data_ + size_);
        at_ = size_;
        return r;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

int16_t read_dimension(Reader& in) {
    const uint8_t b = in.byte();
    if (b < 0xC0) return b;
    if (b >= 0xFE) return int16_t(in.word());
    return NOTABLE_DIMENSIONS[(b - 0xC0) % NOTABLE_COUNT];
}

struct FuzzCase {
    const AdapterChoice* adapter = &ADAPTERS[0];
    selfpic::tools::Picture picture;
    TailKind tail_kind = AS_DOS_FORMS_IT;
    std::string tail;                  // the characters
    std::vector<uint8_t> raw_tail;     // PSP:80h on, for the raw kinds
    std::vector<uint8_t> keys;         // character codes, waiting from the start
};

std::string read_tail_text(Reader& in) {
    std::string text;
    const unsigned codes = in.byte() % 128;
    for (unsigned i = 0; i < codes; ++i) {
        const uint8_t c = in.byte();
        if (c == 0xFF) text += char(in.byte());
        else if (c >= 0xE0) text += TAIL_TOKENS[c - 0xE0];
        else text += char(c);
    }
    return text;
}

// Palette entries beyond those given: every bit of every component varies
// with the entry and the seed.
uint8_t generated_palette_byte(uint8_t seed, size_t at) {
    uint32_t x = uint32_t(at) * 2654435761u + seed * 40503u;
    return uint8_t(x >> 13);
}

// The natural pixel bytes of a row: one bit per pixel for 1 bit (and per
// plane for 2 to 4 bits), one byte per pixel otherwise.
int16_t natural_bytes_per_row(int16_t width, int16_t bits) {
    if (bits >= 1 && bits <= 4) return int16_t(uint16_t(width + 7) / 8);
    return width;
}

// A pattern with runs of every length and bytes of C0h and more.
std::vector<uint8_t> pattern_pixels(uint8_t seed, int width, int height) {
    std::vector<uint8_t> p(size_t(width) * size_t(height));
    const int run = 1 + seed % 13;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[size_t(y) * width + x] = uint8_t((x / run) * 0x1F + (y >> (seed & 3)) * 0x2B + seed);
    return p;
}

std::vector<uint8_t> generated_rows(const selfpic::tools::Picture& pic, uint8_t seed) {
    const int w = pic.width, h = pic.height, bits = pic.bits_per_pixel;
    if (w < 1 || h < 1) return {};
    // What encode_rows makes before run-length coding.
    const size_t row = (bits >= 2 && bits <= 4) ? size_t(bits) * ((w + 7) / 8)
                       : bits == 1 ? std::max<size_t>((w + 7) / 8, std::max<int>(pic.bytes_per_row, 0))
                                   : std::max<size_t>(w, std::max<int>(pic.bytes_per_row, 0));
    if (row * size_t(h) > MAX_GENERATED_BYTES || size_t(w) * size_t(h) > MAX_GENERATED_BYTES)
        return {};
    return selfpic::tools::encode_rows(pattern_pixels(seed, w, h), w, h, bits, pic.bytes_per_row,
                                       pic.encoding);
}

FuzzCase decode(const uint8_t* data, size_t size) {
    Reader in(data, size);
    FuzzCase c;
    c.adapter = &ADAPTERS[in.byte() % ADAPTER_COUNT];

    selfpic::tools::Picture& pic = c.picture;
    pic.width = read_dimension(in);
    pic.height = read_dimension(in);
    const uint8_t bits = in.byte();
    pic.bits_per_pixel = bits < 0xF0 ? BITS[bits % (sizeof BITS / sizeof BITS[0])] : int16_t(in.word());
    const uint8_t per_row = in.byte();
    const int16_t natural = natural_bytes_per_row(pic.width, pic.bits_per_pixel);
    pic.bytes_per_row = per_row == 0      ? natural
                        : per_row >= 0xFE ? int16_t(in.word())
                                          : int16_t(natural + int8_t(per_row));
    const uint8_t encoding = in.byte();
    pic.encoding = (encoding & 1) ? uint16_t(encoding >> 1) : 2;

    const uint8_t seed = in.byte();
    const size_t given = size_t(in.byte() % 17) * 3;
    for (size_t i = 0; i < pic.palette.size(); ++i)
        pic.palette[i] = i < given ? in.byte() : generated_palette_byte(seed, i);

    const uint8_t tail = in.byte();
    c.tail_kind = TailKind(tail % 4);
    const bool long_with_cr = tail & 4;
    std::string text = read_tail_text(in);
    if (c.tail_kind == AS_DOS_FORMS_IT) {
        if (text.size() > 126) text.resize(126);
    } else {
        if (text.size() > TAIL_BUFFER) text.resize(TAIL_BUFFER);
        uint8_t length = uint8_t(text.size());
        if (c.tail_kind == RAW_WITH_CR && length > 126) length = 126;
        if (c.tail_kind == LONG_LENGTH) length = uint8_t(127 + in.byte() % 129);
        uint8_t filler = in.byte();
        if (filler == 0x0D) filler = ' ';
        text.resize(std::min<size_t>(text.size(), length));
        if (c.tail_kind == RAW_WITHOUT_CR)
            std::replace(text.begin(), text.end(), '\r', char(filler));
        const bool cr = c.tail_kind == RAW_WITH_CR || (c.tail_kind == LONG_LENGTH && long_with_cr);
        if (cr && text.size() < TAIL_BUFFER) text += '\r';
        while (text.size() < TAIL_BUFFER) text += char(filler);
        c.raw_tail.push_back(length);
        c.raw_tail.insert(c.raw_tail.end(), text.begin(), text.end());
    }
    c.tail = text;

    const unsigned keys = in.byte() % 4;
    for (unsigned i = 0; i < keys; ++i) c.keys.push_back(in.byte());

    const uint8_t rows = in.byte();
    if (rows & 1) {
        const uint16_t cut = in.word();
        pic.rows = generated_rows(pic, rows);
        if (cut != 0xFFFF && cut < pic.rows.size()) pic.rows.resize(cut);
    }
    std::vector<uint8_t> rest = in.rest();
    pic.rows.insert(pic.rows.end(), rest.begin(), rest.end());
    if (pic.rows.size() > MAX_ROW_BYTES) pic.rows.resize(MAX_ROW_BYTES);
    return c;
}

// ------------------------------------------------------------ one run

constexpr char NO_KEY_FAULT[] = "read_key with no key waiting";

// Whether the program read or checked a key (INT 16h).
bool asked_keyboard(const pcsim::Trace& trace) {
    return std::any_of(trace.begin(), trace.end(), [](const pcsim::TraceEvent& e) {
        return e.kind == pcsim::TraceEvent::SERVICE && e.vector == 0x16;
    });
}

struct Outcome {
    int exit_code = -1;
    std::string fault;    // the simulated PC's, empty when none
    std::string problem;  // what makes the run fail, empty when nothing
};

// Runs one input and judges how it ended.
Outcome run_case(const FuzzCase& c) {
    Outcome out;
    std::unique_ptr<pcsim::Machine> machine = make_machine(*c.adapter);
    if (!machine) {
        out.problem = std::string("no adapter model named ") + c.adapter->name;
        return out;
    }
    for (uint8_t k : c.keys) machine->push_key(pcsim::Key{k, uint8_t(k ? 0x1E : 0x3B)});

    static const std::vector<uint8_t> image = selfpic::tools::blank_program_image();
    const std::vector<uint8_t> file = selfpic::tools::make_picture_file(image, c.picture);
    const std::string tail = c.tail_kind == AS_DOS_FORMS_IT ? c.tail : std::string();
    if (!selfpic::sim::prepare(*machine, file, tail)) {
        out.problem = "the picture file did not load";
        return out;
    }
    if (!c.raw_tail.empty()) machine->set_raw_command_tail(c.raw_tail);
    pcsim::RunLimits limits = machine->run_limits();
    limits.operations = RUN_OPERATIONS;
    machine->set_run_limits(limits);

    const int code = machine->run([] { selfpic::stub_main(); }, TICK_PERIOD_US);
    out.exit_code = code;
    out.fault = machine->fault();
    // With no key in the buffer, a wait for a key would last for ever: the
    // simulated PC ends it at the read.
    if (c.keys.empty() && out.fault == NO_KEY_FAULT) return out;
    if (!out.fault.empty()) out.problem = "the simulated PC faulted: " + out.fault;
    else if (code < 0) out.problem = "the program returned without exiting";
    else if (code > 2 && (c.keys.empty() || code != c.keys.front()))
        out.problem = "exit code " + std::to_string(code) +
                      " is none of 0, 1, 2 or the waiting key's code";
    else if (code > 2 && !asked_keyboard(machine->trace()))
        out.problem = "exit code " + std::to_string(code) +
                      " is the waiting key's code, but the keyboard was never asked";
    return out;
}

std::string describe(const FuzzCase& c) {
    const selfpic::tools::Picture& p = c.picture;
    char buf[200];
    snprintf(buf, sizeof buf,
             "adapter %s, %dx%d, %d bits, %d bytes per row, encoding %u, %zu row bytes, "
             "tail kind %d, %zu keys",
             c.adapter->name, p.width, p.height, p.bits_per_pixel, p.bytes_per_row, p.encoding,
             p.rows.size(), int(c.tail_kind), c.keys.size());
    std::string s = buf;
    if (!c.raw_tail.empty()) s += " (length byte " + std::to_string(c.raw_tail[0]) + ")";
    // A raw tail's filler is shown once, with its count.
    size_t shown = c.tail.size();
    while (shown > 1 && c.tail[shown - 1] == c.tail[shown - 2]) --shown;
    s += ", tail \"";
    for (char ch : c.tail.substr(0, shown)) {
        if (ch >= 0x20 && ch < 0x7F) {
            s += ch;
        } else {
            snprintf(buf, sizeof buf, "\\x%02X", uint8_t(ch));
            s += buf;
        }
    }
    s += "\"";
    if (shown < c.tail.size()) s += " and " + std::to_string(c.tail.size() - shown) + " more of the last";
    return s;
}

}  // namespace

#if defined(SELFPIC_LIBFUZZER)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzCase c = decode(data, size);
    const Outcome out = run_case(c);
    if (!out.problem.empty()) {
        fprintf(stderr, "selfpic fuzz: %s\n  input: %s\n", out.problem.c_str(),
                describe(c).c_str());
        abort();
    }
    return 0;
}

#else  // the replay of stored inputs, and the seed corpus

namespace {

bool read_input(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes = selfpic::tools::read_file(path);
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The files to replay: a file itself, or the files of a folder in name order.
std::vector<std::string> inputs_at(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {};
    if (!S_ISDIR(st.st_mode)) return {path};
    std::vector<std::string> files;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name[0] == '.' || (name.size() > 3 && name.compare(name.size() - 3, 3, ".md") == 0))
                continue;
            files.push_back(path + "/" + name);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// ------------------------------------------------------------ seed corpus

// Writes inputs in the layout the reader takes.
class Writer {
public:
    Writer& byte(uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    Writer& word(uint16_t w) { return byte(uint8_t(w)).byte(uint8_t(w >> 8)); }
    Writer& text(const std::string& s) {
        for (char c : s) {
            if (uint8_t(c) >= 0xE0) byte(0xFF);
            byte(uint8_t(c));
        }
        return *this;
    }
    std::vector<uint8_t> bytes;
};

size_t adapter_index(const char* name) {
    for (size_t i = 0; i < ADAPTER_COUNT; ++i)
        if (strcmp(ADAPTERS[i].name, name) == 0) return i;
    fprintf(stderr, "no adapter choice %s\n", name);
    exit(2);
}

uint8_t bits_code(int bits) {
    for (size_t i = 0; i < sizeof BITS / sizeof BITS[0]; ++i)
        if (BITS[i] == bits) return uint8_t(i);
    return 0;
}

struct Seed {
    const char* name;
    const char* adapter;
    int width, height, bits;
    const char* tail;        // as DOS forms it
    int keys;                // 0: none, else one key of this code
    uint16_t cut;            // generated rows cut after this many bytes
    uint8_t raw_encoding;    // 0: run-length rows, 1: raw rows
};

// One seed per adapter choice with the program's default road for it, and
// seeds for every option, the early ends and the odd headers.
const Seed SEEDS[] = {
    {"vga-8bit", "vga", 40, 20, 8, "", 'x', 0xFFFF, 0},
    {"vga-4bit-planes", "vga", 33, 9, 4, "", 'x', 0xFFFF, 0},
    {"vga-2bit-raw", "vga", 17, 5, 2, "/VGA", 'q', 0xFFFF, 1},
    {"vga-1bit", "vga", 20, 6, 1, "", 'x', 0xFFFF, 0},
    {"vga-13h-3bit", "vga-13h", 9, 4, 3, "", 'x', 0xFFFF, 0},
    {"cga-1bit", "cga", 24, 4, 1, "", 'x', 0xFFFF, 0},
    {"cga-8bit-refused", "cga", 8, 8, 8, "", 'x', 0xFFFF, 0},
    {"ega-4bit-text-mode", "ega", 16, 8, 4, "", 'x', 0xFFFF, 0},
    {"ega-10h-4bit", "ega-10h", 16, 8, 4, "", 'x', 0xFFFF, 0},
    {"ega-8bit-refused", "ega-10h", 8, 8, 8, "", 'x', 0xFFFF, 0},
    {"hercules-1bit", "hercules", 30, 6, 1, "", 'x', 0xFFFF, 0},
    {"none-8bit", "none", 2, 2, 8, "", 'x', 0xFFFF, 0},
    {"no-card", "no card", 2, 2, 8, "", 'x', 0xFFFF, 0},
    {"paradise-321x2", "paradise", 321, 2, 8, "", 'x', 0xFFFF, 0},
    {"ati-321x2", "ati", 321, 2, 8, "", 'x', 0xFFFF, 0},
    {"trident-2x201", "trident", 2, 201, 8, "", 'x', 0xFFFF, 0},
    {"trident-8800", "trident-8800", 321, 2, 8, "", 'x', 0xFFFF, 0},
    {"trident-93h", "trident-93h", 321, 2, 8, "", 'x', 0xFFFF, 0},
    {"tseng-321x3", "tseng", 321, 3, 8, "", 'x', 0xFFFF, 0},
    {"oak-321x2", "oak", 321, 2, 8, "", 'x', 0xFFFF, 0},
    {"oak-077", "oak-077", 321, 2, 8, "", 'x', 0xFFFF, 0},
    {"vesa-321x2", "vesa", 321, 2, 8, "", 'x', 0xFFFF, 0},
    {"vesa-failed", "vesa-failed", 321, 2, 8, "", 'x', 0xFFFF, 0},
    {"vesa-no-101h", "vesa-no-101h", 321, 2, 8, "/VSA", 'x', 0xFFFF, 0},
    {"vesa-unterminated", "vesa-unterminated", 321, 2, 8, "/VSA", 'x', 0xFFFF, 0},
    {"vesa-4k-granularity", "vesa-4k-granularity", 640, 110, 8, "/VSA", 'x', 0xFFFF, 0},
    {"vesa-no-window-function", "vesa-no-window-function", 640, 110, 8, "/VSA", 'x', 0xFFFF, 0},
    {"vesa-1.2", "vesa-1.2", 321, 2, 8, "", 'x', 0xFFFF, 0},
    {"vesa-1024-pitch", "vesa-1024-pitch", 640, 70, 8, "/VSA", 'x', 0xFFFF, 0},
    {"option-chipsets", "vga", 321, 2, 8, "/PAR /ATI /TRI /TNG /OAK", 'x', 0xFFFF, 0},
    {"option-displays", "vga", 24, 4, 1, "/vga /EGA /HER /CGA", 'x', 0xFFFF, 0},
    {"option-version", "vga", 2, 2, 8, "/VER", 'x', 0xFFFF, 0},
    {"option-help", "vga", 2, 2, 8, "a?", 'x', 0xFFFF, 0},
    {"option-fade-dis", "vga", 8, 8, 8, "/FAD /DIS /W00", 0, 0xFFFF, 0},
    {"option-wait-key", "vga", 8, 8, 8, "/W05/KEY", '7', 0xFFFF, 0},
    {"option-wait-full", "vga", 4, 4, 4, "/W1 /KEY /FAD", 0, 0xFFFF, 0},
    {"no-key-waiting", "vga", 4, 4, 8, "", 0, 0xFFFF, 0},
    {"no-card-chipset-fade", "no card", 2, 2, 8, "/TNG /FAD /W00", 0, 0xFFFF, 0},
    {"hercules-fade-wait", "hercules", 2, 2, 4, "/VGA /FAD /W99 /KEY", 0, 0xFFFF, 0},
    {"largest-run", "vesa", 640, 480, 8, "/FAD /W99", 0, 0xFFFF, 0},
    {"rows-cut-short", "vga", 60, 30, 8, "", 'x', 700, 0},
    {"rows-cut-planar", "ega-10h", 60, 30, 4, "/W00", 0, 77, 0},
};

// A seed of the AS_DOS_FORMS_IT kind with generated rows.
std::vector<uint8_t> seed_bytes(const Seed& s) {
    Writer w;
    w.byte(uint8_t(adapter_index(s.adapter)));
    for (int d : {s.width, s.height}) {
        if (d < 0xC0) w.byte(uint8_t(d));
        else w.byte(0xFE).word(uint16_t(d));
    }
    w.byte(bits_code(s.bits)).byte(0).byte(s.raw_encoding ? 1 : 0);
    w.byte(uint8_t(s.width * 7 + s.height)).byte(0);  // palette: generated
    w.byte(AS_DOS_FORMS_IT).byte(uint8_t(strlen(s.tail))).text(s.tail);
    if (s.keys) w.byte(1).byte(uint8_t(s.keys));
    else w.byte(0);
    w.byte(uint8_t(1 + 2 * (s.width % 100))).word(s.cut);
    return w.bytes;
}

// Seeds written byte by byte: the malformed tails and raw header fields.
std::vector<std::pair<const char*, std::vector<uint8_t>>> handmade_seeds() {
    std::vector<std::pair<const char*, std::vector<uint8_t>>> seeds;
    auto add = [&](const char* name, const Writer& w) { seeds.emplace_back(name, w.bytes); };
    const uint8_t vga = uint8_t(adapter_index("vga"));
    {
        Writer w;  // a raw tail with CR, three keys, rows given as bytes
        w.byte(vga).byte(2).byte(2).byte(0).byte(0).byte(0).byte(9).byte(1).byte(252).byte(0).byte(4);
        w.byte(RAW_WITH_CR).byte(5).text("/W1 ").byte(0xE0 + 13).byte(0);  // "/KEY", zeros
        w.byte(3).byte('a').byte('b').byte('c');
        w.byte(0).byte(0xC2).byte(0x00).byte(0xC2).byte(0x01);
        add("tail-raw-with-cr", w);
    }
    {
        Writer w;  // a buffer without CR, filled up with blanks
        w.byte(vga).byte(8).byte(2).byte(0).byte(0).byte(0).byte(3).byte(0);
        w.byte(RAW_WITHOUT_CR).byte(3).text("/W").byte(0xE0 + 14).byte(' ');
        w.byte(1).byte('k').byte(0);
        add("tail-raw-no-cr", w);
    }
    {
        Writer w;  // a length byte of 255 over a buffer that ends in "/VG"
        w.byte(vga).byte(8).byte(2).byte(0).byte(0).byte(0).byte(5).byte(0);
        w.byte(LONG_LENGTH | 4).byte(1).byte(0xE0 + 29).byte(128).byte(' ');
        w.byte(1).byte('k').byte(0);
        add("tail-length-255", w);
    }
    {
        Writer w;  // length 127, the buffer full of "/FAD"s, no CR
        w.byte(vga).byte(8).byte(2).byte(0).byte(0).byte(0).byte(5).byte(0);
        w.byte(LONG_LENGTH).byte(40);
        for (int i = 0; i < 40; ++i) w.byte(0xE0 + 14);
        w.byte(0).byte('F');
        w.byte(1).byte('k').byte(0);
        add("tail-length-127", w);
    }
    {
        Writer w;  // negative width, height and bytes per row; raw 16-bit fields
        w.byte(vga).byte(0xFE).word(0x8000).byte(0xFE).word(0xFFF0).byte(0).byte(0xFE).word(0x8001);
        w.byte(1).byte(0).byte(0).byte(AS_DOS_FORMS_IT).byte(0).byte(1).byte('z');
        w.byte(0).byte(0x41).byte(0x42).byte(0xC0).byte(0xFF);
        add("header-negative", w);
    }
    {
        Writer w;  // bits per pixel 8000h and 9, runs reaching past their row
        w.byte(vga).byte(5).byte(3).byte(0xF0).word(0x8000).byte(0).byte(0).byte(1).byte(0);
        w.byte(AS_DOS_FORMS_IT).byte(1).byte(0xE0 + 7).byte(1).byte('z');
        w.byte(0).byte(0xFF).byte(0x11).byte(0xC0).byte(0x22).byte(0xFF).byte(0x33);
        add("header-bits-negative", w);
        Writer v;
        v.byte(vga).byte(5).byte(3).byte(0xF0).word(9).byte(0x7F).byte(0).byte(1).byte(0);
        v.byte(AS_DOS_FORMS_IT).byte(0).byte(1).byte('z');
        v.byte(0).byte(0xFF).byte(0x11).byte(0xC0).byte(0x22).byte(0xFF).byte(0x33);
        add("header-bits-9", v);
    }
    {
        Writer w;  // palette entries given, fade on a 256-colour chipset
        w.byte(uint8_t(adapter_index("tseng"))).byte(0xFE).word(321).byte(4).byte(0).byte(0).byte(0);
        w.byte(0).byte(16);
        for (int i = 0; i < 48; ++i) w.byte(uint8_t(i * 37 + 3));
        w.byte(AS_DOS_FORMS_IT).byte(2).byte(0xE0 + 14).byte(0xE0 + 17);  // "/FAD/W0"
        w.byte(0).byte(3).word(0xFFFF);
        add("palette-given-fade", w);
    }
    return seeds;
}

int make_corpus(const std::string& dir) {
    int written = 0;
    auto put = [&](const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir + "/" + name;
        if (!selfpic::tools::write_file(path, bytes)) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            exit(1);
        }
        ++written;
    };
    for (const Seed& s : SEEDS) put(s.name, seed_bytes(s));
    for (const auto& [name, bytes] : handmade_seeds()) put(name, bytes);
    printf("%d seeds written to %s\n", written, dir.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--make-corpus") == 0) return make_corpus(argv[2]);
    int first = 1;
    const bool verbose = argc > 1 && strcmp(argv[1], "-v") == 0;
    if (verbose) ++first;
    if (argc <= first) {
        fprintf(stderr, "usage: selfpic_fuzz_replay [-v] PATH... | --make-corpus DIR\n");
        return 2;
    }
    int passed = 0, failed = 0;
    for (int i = first; i < argc; ++i) {
        const std::vector<std::string> files = inputs_at(argv[i]);
        if (files.empty()) {
            fprintf(stderr, "%s: no input there\n", argv[i]);
            ++failed;
        }
        for (const std::string& f : files) {
            std::vector<uint8_t> bytes;
            if (!read_input(f, bytes)) {
                fprintf(stderr, "%s: cannot read\n", f.c_str());
                ++failed;
                continue;
            }
            const FuzzCase c = decode(bytes.data(), bytes.size());
            const Outcome out = run_case(c);
            if (verbose || !out.problem.empty())
                printf("%s %s: exit code %d%s%s\n  input: %s\n",
                       out.problem.empty() ? "passed" : "FAILED", f.c_str(), out.exit_code,
                       out.fault.empty() ? "" : ", fault: ", out.fault.c_str(), describe(c).c_str());
            if (!out.problem.empty()) printf("  %s\n", out.problem.c_str());
            (out.problem.empty() ? passed : failed) += 1;
        }
    }
    printf("fuzz replay: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}

#endif
