// The platform operations on the simulated PC: each one is the machine's
// service, port or memory access of the same meaning.  The machine is the
// one that bind() chose, normally through sim::prepare().
#include "pcsim/machine.h"
#include "selfpic/phases.h"
#include "selfpic/platform/farptr.h"
#include "selfpic/platform/platform.h"
#include "selfpic/platform/sim/sim_runner.h"

namespace selfpic {
namespace {

pcsim::Machine* machine = nullptr;

// Where the BIOS finds the program's timer-tick entry: an address inside
// the program's code, which the machine maps to timer_tick_handler().
constexpr uint16_t TIMER_ENTRY_OFFSET = 0x0340;

// The program's buffers are host memory.  The VESA BIOS is told that the
// controller-information block lies at this offset of the program segment
// (inside the program's data, as on DOS), and far reads of those 512
// bytes read the block: a mode list that the BIOS put inside the block is
// found there, with whatever the program has since written over it.
constexpr uint16_t VBE_INFO_OFFSET = 0x2000;
constexpr uint16_t VBE_INFO_SIZE = 512;
const uint8_t* vbe_info_block = nullptr;  // set by get_vbe_info

pcsim::Machine& m() {
    if (!machine) throw pcsim::MachineFault{"platform operation with no machine bound"};
    return *machine;
}

uint32_t linear_of(uint16_t segment, uint16_t offset) { return (uint32_t(segment) << 4) + offset; }

uint16_t bios(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
              uint8_t* buffer = nullptr) {
    pcsim::BiosRegs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.buffer = buffer;
    m().video_bios(r);
    return r.ax;
}

}  // namespace

void sim::bind(pcsim::Machine& target) {
    machine = &target;
    vbe_info_block = nullptr;
    target.set_host_handler(target.program_segment(), TIMER_ENTRY_OFFSET,
                            [] { timer_tick_handler(); });
}

namespace platform {

void print_text(const char* text) { m().dos_print(text); }
void exit_program(uint8_t code) { m().dos_exit(code); }

FarAddress get_command_tail() { return FarAddress{0x0080, m().dos_get_psp()}; }

FarAddress get_interrupt_vector(uint8_t vector) {
    FarAddress a;
    m().get_vector(vector, a.segment, a.offset);
    return a;
}

void set_interrupt_vector(uint8_t vector, FarAddress handler) {
    m().set_vector(vector, handler.segment, handler.offset);
}

FarAddress timer_tick_entry() { return FarAddress{TIMER_ENTRY_OFFSET, m().program_segment()}; }

uint16_t program_segment() { return m().program_segment(); }

FarAddress readable_end() {
    uint32_t end = m().image_end();
    return FarAddress{uint16_t(end & 15), uint16_t(end >> 4)};
}

void set_video_mode(uint8_t mode) { bios(mode); }
uint8_t get_video_mode() { return uint8_t(bios(0x0F00)); }
uint8_t get_video_state(uint8_t* buffer) { return uint8_t(bios(0x1B00, 0, 0, 0, buffer)); }

uint8_t get_ega_info() {
    pcsim::BiosRegs r;
    r.ax = 0x1200;
    r.bx = 0x0010;
    m().video_bios(r);
    return uint8_t(r.bx);
}

void set_palette_register(uint8_t reg, uint8_t value) {
    bios(0x1000, uint16_t((value << 8) | reg));
}

void set_dac_register(uint16_t reg, uint8_t red, uint8_t green, uint8_t blue) {
    bios(0x1010, reg, uint16_t((green << 8) | blue), uint16_t(red << 8));
}

uint16_t get_vbe_info(uint8_t* buffer) {
    vbe_info_block = buffer;
    pcsim::BiosRegs r;
    r.ax = 0x4F00;
    r.buffer = buffer;
    r.es = m().program_segment();
    r.di = VBE_INFO_OFFSET;
    m().video_bios(r);
    return r.ax;
}
void get_vbe_mode_info(uint16_t mode, uint8_t* buffer) { bios(0x4F01, 0, mode, 0, buffer); }
void set_vbe_mode(uint16_t mode) { bios(0x4F02, mode); }
void set_vbe_window(uint16_t position) { bios(0x4F05, 0x0000, 0, position); }

void call_vbe_window_function(FarAddress function, uint16_t position) {
    pcsim::BiosRegs r;
    r.ax = 0x4F05;
    r.bx = 0x0000;
    r.dx = position;
    m().vbe_window_function(function.segment, function.offset, r);
}

uint8_t read_key() { return m().key_read(); }

bool check_key(uint8_t* code) {
    uint8_t c = 0;
    if (!m().key_check(c)) return false;
    *code = c;
    return true;
}

uint32_t get_tick_count() { return m().tick_count(); }

void port_out_byte(uint16_t port, uint8_t value) { m().out8(port, value); }
void port_out_word(uint16_t port, uint16_t value) { m().out16(port, value); }
uint8_t port_in_byte(uint16_t port) { return m().in8(port); }
void io_delay() { m().io_delay(); }

void write_dac_entries(const uint8_t* rgb, uint16_t count, uint8_t mask) {
    constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
    constexpr uint16_t DAC_DATA = 0x3C9;
    for (uint16_t i = 0; i < count; ++i) {
        m().out8(DAC_WRITE_INDEX, uint8_t(i));
        for (uint8_t c = 0; c < 3; ++c) m().out8(DAC_DATA, uint8_t((*rgb++ >> 2) & mask));
    }
}

void disable_interrupts() { m().cli(); }
void enable_interrupts() { m().sti(); }

uint8_t read_far_byte(FarAddress a) {
    const uint32_t at = linear(a) - linear_of(m().program_segment(), VBE_INFO_OFFSET);
    if (vbe_info_block && at < VBE_INFO_SIZE) return vbe_info_block[at];
    return m().read8(linear(a));
}

uint16_t read_far_word(FarAddress a) {
    uint8_t low = read_far_byte(a);
    return uint16_t(low | (read_far_byte({uint16_t(a.offset + 1), a.segment}) << 8));
}

void write_display_word(uint16_t segment, uint16_t offset, uint16_t value) {
    m().write8(linear_of(segment, offset), uint8_t(value));
    m().write8(linear_of(segment, uint16_t(offset + 1)), uint8_t(value >> 8));
}

uint16_t read_display_word(uint16_t segment, uint16_t offset) {
    const uint8_t low = m().read8(linear_of(segment, offset));
    return uint16_t(low | (m().read8(linear_of(segment, uint16_t(offset + 1))) << 8));
}

void fill_display_words(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
    for (; count != 0; --count, offset = uint16_t(offset + 2)) write_display_word(segment, offset, value);
}

}  // namespace platform

// Hot accesses of the drawing loop: no trace, but every byte is checked by
// the machine (reads inside the image, stores inside display memory).
namespace far {
namespace {
uint32_t source_base = 0;
uint32_t video_base = 0;
}  // namespace

void set_source_segment(uint16_t segment) { source_base = uint32_t(segment) << 4; }
void set_video_segment(uint16_t segment) { video_base = uint32_t(segment) << 4; }

uint8_t source_byte(uint16_t offset) { return m().read8(source_base + offset); }
void video_store(uint16_t offset, uint8_t value) { m().write8(video_base + offset, value); }

void video_fill(uint16_t offset, uint8_t value, uint16_t count) {
    pcsim::Machine& mm = m();
    for (; count != 0; --count, ++offset) mm.write8(video_base + offset, value);
}

void copy_to_video(uint16_t from, uint16_t to, uint16_t count) {
    pcsim::Machine& mm = m();
    for (; count != 0; --count, ++from, ++to) mm.write8(video_base + to, mm.read8(source_base + from));
}

// The twins of the DOS row primitives (platform/dos/run_length.S).
//
// The decoder, path for path: a fast stretch, taken while at least two
// bytes are readable for each pixel left in the row, reads without a bound
// check; a count-0 run ends the stretch and the path is chosen afresh.
// Here a fast read at or behind the cursor's end faults, so a wrong choice
// shows in the host tests; the checked path stops in front of such a read.
RowStatus decode_run_length(ReadCursor& cursor, RunLengthSpan& span) {
    pcsim::Machine& mm = m();
    if (span.store_end > span.row_end)
        throw pcsim::MachineFault{"run-length span stores past its row's end"};
    uint32_t readable = cursor.offset < cursor.end ? cursor.end - cursor.offset : 0;
    auto fast_path = [&] {
        const int32_t left = span.row_end - span.pixels;
        return readable >= 2 * uint32_t(left > 1 ? left : 1);
    };
    auto next = [&](uint8_t& byte, bool fast) {
        if (readable == 0) {
            if (fast) throw pcsim::MachineFault{"fast run-length read behind the cursor's end"};
            return false;
        }
        byte = mm.read8(source_base + cursor.offset);
        ++cursor.offset;
        --readable;
        return true;
    };
    // Stores `count` pixels, those below store_end, each counted; false
    // right behind a store at FFFFh, the rest of the group pending.
    auto put = [&](uint8_t value, uint8_t count) {
        for (; count != 0; --count) {
            const bool stored = span.pixels < span.store_end;
            if (stored) mm.write8(video_base + span.video++, value);
            ++span.pixels;
            if (stored && span.video == 0) {
                span.pending = uint8_t(count - 1);
                span.value = value;
                return false;
            }
        }
        return true;
    };
    RowStatus status = ROW_COMPLETE;
    // A call after a wrap goes on with the group that the wrap split (its
    // pending rest, or nothing when the group ended with the store at
    // FFFFh): only a fresh row must read a group.
    bool group = span.pixels > 0;
    if (span.pending != 0) {
        const uint8_t count = span.pending;
        span.pending = 0;
        if (!put(span.value, count)) return ROW_WRAPPED;
    }
    bool fast = fast_path();
    while (!group || span.pixels < span.row_end) {
        group = true;
        uint8_t value = 0, count = 1;
        if (!next(value, fast) ||
            ((value & 0xC0) == 0xC0 && (count = value & 0x3F, !next(value, fast)))) {
            status = ROW_CUT_SHORT;
            break;
        }
        if (count == 0 && fast) fast = fast_path();
        if (!put(value, count)) {
            status = ROW_WRAPPED;
            break;
        }
    }
    if (readable == 0) cursor.end = 0;
    return status;
}

RowStatus copy_raw_row(ReadCursor& cursor, RunLengthSpan& span) {
    pcsim::Machine& mm = m();
    RowStatus status = ROW_COMPLETE;
    for (; span.pixels < span.store_end; ++span.pixels) {
        const uint32_t from = uint32_t(cursor.offset) + uint32_t(span.pixels);
        if (from >= cursor.end) {
            status = ROW_CUT_SHORT;
            break;
        }
        mm.write8(video_base + span.video, mm.read8(source_base + from));
        if (++span.video == 0) {
            ++span.pixels;
            return ROW_WRAPPED;
        }
    }
    const uint32_t next = uint32_t(cursor.offset) + uint16_t(span.row_end);
    cursor.offset = uint16_t(next);
    if (next > 0xFFFF) cursor.end = 0;
    return status;
}

}  // namespace far
}  // namespace selfpic
