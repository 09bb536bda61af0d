#include "pcsim/machine.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <chrono>
#include <thread>

namespace pcsim {

namespace {

constexpr uint32_t BIOS_DATA_END = 0x500;
constexpr uint32_t DISPLAY_START = 0xA0000;
constexpr uint32_t ROM_START = 0xC0000;
constexpr uint32_t ROM_BLOCK = 0x800;
// The PSP as the program may read it: the word at 02h (the segment behind
// its memory block) and the command tail buffer from 80h to its end.
constexpr uint32_t PSP_SIZE = 0x100;
constexpr uint32_t PSP_MEMORY_TOP = 0x02;
constexpr uint32_t PSP_TAIL = 0x80;
// The BIOS's dummy interrupt handler: one IRET at F000:FF53.
constexpr uint16_t DUMMY_SEGMENT = 0xF000;
constexpr uint16_t DUMMY_OFFSET = 0xFF53;
constexpr uint32_t DUMMY_LINEAR = (uint32_t(DUMMY_SEGMENT) << 4) + DUMMY_OFFSET;
constexpr uint8_t TICK_VECTOR = 0x1C;
constexpr int TICK_SIGNAL = SIGUSR1;

// The machine whose run() the tick signal interrupts.
Machine* volatile ticking_machine = nullptr;

TraceEvent event(TraceEvent::Kind kind) {
    TraceEvent e{};
    e.kind = kind;
    return e;
}

std::string hex_address(const char* what, uint32_t linear) {
    char buf[80];
    snprintf(buf, sizeof buf, "%s at %05Xh", what, linear);
    return buf;
}

}  // namespace

// Held by every public operation: a tick that arrives while one is in
// progress is delivered when the outermost one ends.
class OpGuard {
public:
    OpGuard(Machine& m, Machine::Op op, uint16_t key = 0) : m_(m) { m_.enter(op, key); }
    ~OpGuard() { m_.leave(); }
    OpGuard(const OpGuard&) = delete;
    OpGuard& operator=(const OpGuard&) = delete;

private:
    Machine& m_;
};

Machine::Machine(std::unique_ptr<Adapter> adapter)
    : adapter_(std::move(adapter)), ram_(MEMORY_SIZE, 0), rom_((MEMORY_SIZE - ROM_START) / ROM_BLOCK) {
    memset(ram_.data() + ROM_START, 0xFF, MEMORY_SIZE - ROM_START);
    ram_[DUMMY_LINEAR] = 0xCF;  // IRET
    for (int v = 0; v < 256; ++v) {
        uint8_t* p = &ram_[v * 4];
        p[0] = DUMMY_OFFSET & 0xFF;
        p[1] = DUMMY_OFFSET >> 8;
        p[2] = DUMMY_SEGMENT & 0xFF;
        p[3] = DUMMY_SEGMENT >> 8;
    }
    if (adapter_) adapter_->attach(*this);
}

Machine::~Machine() = default;

// ------------------------------------------------------------ guards

void Machine::enter(Op op, uint16_t key) {
    if (deferred_ != NOTHING) {
        Deferred d = deferred_;
        deferred_ = NOTHING;
        stopped_ = true;
        if (d == DEFERRED_EXIT) throw ProgramExit{deferred_code_};
        throw MachineFault{deferred_fault_};
    }
    if (running_ && !stopped_) {
        recent_[operations_ % RECENT_OPS] = OpNote{op, interrupt_flag_, key};
        if (++operations_ > limits_.operations) fail(did_not_end());
    }
    in_operation_.fetch_add(1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void Machine::leave() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (in_operation_.fetch_sub(1, std::memory_order_relaxed) != 1) return;
    if (!tick_pending_.load(std::memory_order_relaxed) || !interrupt_flag_ || in_tick_ ||
        stopped_ || !running_)
        return;
    if (tick_pending_.exchange(false)) deliver_tick();
}

void Machine::fail(const std::string& what) {
    stopped_ = true;
    throw MachineFault{what};
}

void Machine::record(TraceEvent event) {
    if (running_ && !stopped_ && trace_.size() >= limits_.trace_events) fail(did_not_end());
    trace_.push_back(std::move(event));
}

// Names the loop of a run that reached its bound: the operation that the
// latest ones repeat most, and whether interrupts stayed off through them.
std::string Machine::did_not_end() const {
    const size_t n = operations_ < RECENT_OPS ? size_t(operations_) : RECENT_OPS;
    size_t best = 0, best_count = 0;
    bool interrupts = false;
    for (size_t i = 0; i < n; ++i) {
        interrupts = interrupts || recent_[i].interrupts;
        size_t count = 0;
        for (size_t j = 0; j < n; ++j)
            count += recent_[j].op == recent_[i].op && recent_[j].key == recent_[i].key;
        if (count > best_count) best = i, best_count = count;
    }
    char what[64] = "doing nothing the machine sees";
    if (n > 0) {
        const OpNote& o = recent_[best];
        switch (o.op) {
        case Op::MEMORY_READ: snprintf(what, sizeof what, "spinning on memory reads"); break;
        case Op::MEMORY_WRITE: snprintf(what, sizeof what, "spinning on memory stores"); break;
        case Op::PORT_IN: snprintf(what, sizeof what, "spinning on port %03Xh", o.key); break;
        case Op::PORT_OUT: snprintf(what, sizeof what, "spinning on writes to port %03Xh", o.key); break;
        case Op::SERVICE:
            snprintf(what, sizeof what, "spinning on INT %02Xh function %02Xh", o.key >> 8, o.key & 0xFF);
            break;
        case Op::FARCALL: snprintf(what, sizeof what, "spinning on far calls"); break;
        case Op::FLAG: snprintf(what, sizeof what, "spinning on cli and sti"); break;
        case Op::OTHER: snprintf(what, sizeof what, "spinning"); break;
        }
    }
    char buf[192];
    snprintf(buf, sizeof buf, "the program did not end: %s with interrupts %s (%llu operations, %zu trace events)",
             what, interrupts ? "on" : "off", (unsigned long long)operations_, trace_.size());
    return buf;
}

// ------------------------------------------------------------ loading

static uint16_t word_at(const std::vector<uint8_t>& f, size_t at) {
    return uint16_t(f[at] | (f[at + 1] << 8));
}

bool Machine::load_executable(const std::vector<uint8_t>& file, const std::string& tail,
                              uint16_t psp_segment) {
    OpGuard guard(*this, Op::OTHER);
    if (file.size() < 0x1C || !((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M')))
        return false;
    uint32_t last_page = word_at(file, 2) & 0x1FF;
    uint32_t pages = word_at(file, 4);
    uint32_t header = uint32_t(word_at(file, 8)) * 16;
    uint32_t module = pages * 512;
    if (last_page != 0) {
        if (module < 512) return false;
        module -= 512 - last_page;
    }
    if (module < header || file.size() < header) return false;
    uint32_t size = module - header;
    if (size > file.size() - header) size = uint32_t(file.size() - header);
    uint32_t start = (uint32_t(psp_segment) + 0x10) << 4;
    if (uint32_t(psp_segment) << 4 < BIOS_DATA_END || start + size > DISPLAY_START) return false;

    psp_segment_ = psp_segment;
    memset(ram_.data() + BIOS_DATA_END, 0, DISPLAY_START - BIOS_DATA_END);
    uint8_t* psp = ram_.data() + (uint32_t(psp_segment) << 4);
    psp[0] = 0xCD;
    psp[1] = 0x20;
    psp[2] = memory_top_segment() & 0xFF;
    psp[3] = memory_top_segment() >> 8;
    size_t n = tail.size() < 126 ? tail.size() : 126;
    psp[0x80] = uint8_t(n);
    memcpy(psp + 0x81, tail.data(), n);
    psp[0x81 + n] = 0x0D;
    memcpy(ram_.data() + start, file.data() + header, size);
    image_end_ = start + size;
    return true;
}

void Machine::set_raw_command_tail(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;  // nothing to write (and no buffer to copy from)
    uint8_t* p = ram_.data() + (uint32_t(psp_segment_) << 4) + PSP_TAIL;
    memcpy(p, bytes.data(), bytes.size() < 128 ? bytes.size() : 128);
}

// ------------------------------------------------------------ running

int Machine::run(const std::function<void()>& program, unsigned tick_period_us) {
    fault_.clear();
    operations_ = 0;
    exited_ = false;
    exit_code_ = 0;
    deferred_ = NOTHING;
    tick_pending_ = false;
    in_tick_ = false;
    interrupt_flag_ = true;
    stopped_ = false;
    in_operation_.fetch_add(1);  // no tick during the set-up

    struct sigaction action = {}, previous = {};
    action.sa_handler = &Machine::signal_handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(TICK_SIGNAL, &action, &previous);
    ticking_machine = this;
    running_ = true;

    std::atomic<bool> stop{false};
    std::thread ticker;
    if (tick_period_us > 0) {
        pthread_t target = pthread_self();
        ticker = std::thread([&stop, target, tick_period_us] {
            using clock = std::chrono::steady_clock;
            const auto period = std::chrono::microseconds(tick_period_us);
            auto next = clock::now();
            while (!stop.load()) {
                next += period;
                auto now = clock::now();
                if (next + period < now) next = now;  // fell behind: do not burst
                std::this_thread::sleep_until(next);
                if (stop.load()) break;
                pthread_kill(target, TICK_SIGNAL);
            }
        });
    }

    bool other_exception = false;
    std::exception_ptr other;
    try {
        in_operation_.fetch_sub(1);
        program();
        stopped_ = true;
        in_operation_.fetch_add(1);
        if (deferred_ != NOTHING) {  // raised by a handler the program never noticed
            if (deferred_ == DEFERRED_EXIT) {
                exited_ = true;
                exit_code_ = deferred_code_;
            } else {
                fault_ = deferred_fault_;
            }
        }
    } catch (const ProgramExit& e) {
        stopped_ = true;
        in_operation_.fetch_add(1);
        exited_ = true;
        exit_code_ = e.code;
    } catch (const MachineFault& f) {
        stopped_ = true;
        in_operation_.fetch_add(1);
        fault_ = f.what.empty() ? "fault" : f.what;
    } catch (...) {
        stopped_ = true;
        in_operation_.fetch_add(1);
        other_exception = true;
        other = std::current_exception();
    }
    deferred_ = NOTHING;

    stop = true;
    if (ticker.joinable()) ticker.join();
    running_ = false;
    // Take a tick signal that may still be pending before the previous
    // disposition (perhaps "terminate") comes back.
    sigset_t tick_set, old_mask;
    sigemptyset(&tick_set);
    sigaddset(&tick_set, TICK_SIGNAL);
    pthread_sigmask(SIG_BLOCK, &tick_set, &old_mask);
    struct timespec zero = {0, 0};
    while (sigtimedwait(&tick_set, nullptr, &zero) == TICK_SIGNAL) {
    }
    sigaction(TICK_SIGNAL, &previous, nullptr);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    ticking_machine = nullptr;
    in_operation_.fetch_sub(1);
    stopped_ = false;
    tick_pending_ = false;

    if (other_exception) std::rethrow_exception(other);
    return exited_ ? exit_code_ : -1;
}

void Machine::signal_handler(int) {
    int saved_errno = errno;
    Machine* m = ticking_machine;
    if (m) m->tick_signal();
    errno = saved_errno;
}

// Runs on the program's thread, interrupting it between two of its steps.
void Machine::tick_signal() {
    if (!running_ || stopped_) return;
    if (in_operation_.load(std::memory_order_relaxed) > 0 || !interrupt_flag_ || in_tick_) {
        tick_pending_ = true;
        return;
    }
    tick_pending_ = false;  // a held tick and this one come as one
    deliver_tick();
}

// The timer interrupt: the count advances, interrupts are off as on entry
// to an interrupt, the handler at vector 1Ch runs, and the flags come back
// as IRET restores them.  An exit or fault inside the handler is held and
// raised at the program's next operation.
void Machine::deliver_tick() {
    if (stopped_) return;
    in_tick_ = true;
    uint32_t count = tick_count_.fetch_add(1) + 1;
    memcpy(&ram_[0x46C], &count, 4);  // BIOS data area tick count
    bool flag = interrupt_flag_;
    interrupt_flag_ = false;
    const uint8_t* v = &ram_[TICK_VECTOR * 4];
    uint16_t offset = uint16_t(v[0] | (v[1] << 8));
    uint16_t segment = uint16_t(v[2] | (v[3] << 8));
    uint32_t target = (uint32_t(segment) << 4) + offset;
    try {
        auto it = host_handlers_.find(target);
        if (it != host_handlers_.end()) {
            it->second();
        } else if (target != DUMMY_LINEAR) {
            char buf[96];
            snprintf(buf, sizeof buf, "timer tick: vector 1Ch points at %04X:%04X, where no handler is",
                     segment, offset);
            fail(buf);
        }
    } catch (const ProgramExit& e) {
        deferred_code_ = e.code;
        deferred_ = DEFERRED_EXIT;
    } catch (const MachineFault& f) {
        deferred_fault_ = f.what;
        deferred_ = DEFERRED_FAULT;
    }
    if (deferred_ != NOTHING) stopped_ = true;
    interrupt_flag_ = flag;
    in_tick_ = false;
}

// ------------------------------------------------------------ memory

uint8_t Machine::read8(uint32_t linear) {
    OpGuard guard(*this, Op::MEMORY_READ);
    const uint32_t psp = uint32_t(psp_segment_) << 4;
    if (linear >= psp && linear < psp + PSP_SIZE) {
        const uint32_t at = linear - psp;
        if (at == PSP_MEMORY_TOP || at == PSP_MEMORY_TOP + 1 || at >= PSP_TAIL) return ram_[linear];
        char buf[80];
        snprintf(buf, sizeof buf, "read of PSP:%02Xh, outside its memory-block word and command tail", at);
        fail(buf);
    }
    if (linear < BIOS_DATA_END || (linear >= psp && linear < image_end_) ||
        (linear >= ROM_START && linear < MEMORY_SIZE))
        return ram_[linear];
    if (linear >= DISPLAY_START && linear < ROM_START) {
        if (!adapter_) return 0xFF;
        bool mapped = true;
        uint8_t v = adapter_->memory_read(linear, mapped);
        return mapped ? v : 0xFF;
    }
    if (linear >= image_end_ && linear < DISPLAY_START)
        fail(hex_address("read behind the loaded image", linear));
    fail(hex_address("read outside the program's memory", linear));
}

void Machine::write8(uint32_t linear, uint8_t value) {
    OpGuard guard(*this, Op::MEMORY_WRITE);
    if (linear < DISPLAY_START || linear >= ROM_START)
        fail(hex_address("store outside display memory", linear));
    if (!adapter_) return;
    bool mapped = true;
    adapter_->memory_write(linear, value, mapped);
}

uint16_t Machine::read16(uint32_t linear) {
    OpGuard guard(*this, Op::MEMORY_READ);
    uint8_t low = read8(linear);
    return uint16_t(low | (read8(linear + 1) << 8));
}

void Machine::write16(uint32_t linear, uint16_t value) {
    OpGuard guard(*this, Op::MEMORY_WRITE);
    write8(linear, uint8_t(value));
    write8(linear + 1, uint8_t(value >> 8));
}

void Machine::map_rom(uint32_t linear, const std::vector<uint8_t>& bytes) {
    OpGuard guard(*this, Op::OTHER);
    if (linear < ROM_START || linear >= MEMORY_SIZE) return;
    size_t n = bytes.size();
    if (n > MEMORY_SIZE - linear) n = MEMORY_SIZE - linear;
    memcpy(ram_.data() + linear, bytes.data(), n);
    for (uint32_t a = linear; a < linear + n; a += ROM_BLOCK) rom_[(a - ROM_START) / ROM_BLOCK] = true;
}

// ------------------------------------------------------------ ports

void Machine::out8(uint16_t port, uint8_t value) {
    OpGuard guard(*this, Op::PORT_OUT, port);
    TraceEvent e = event(TraceEvent::OUT8);
    e.port = port;
    e.value = value;
    record(e);
    bool handled = true;
    if (adapter_) adapter_->port_out(port, value, handled);
}

void Machine::out16(uint16_t port, uint16_t value) {
    OpGuard guard(*this, Op::PORT_OUT, port);
    TraceEvent e = event(TraceEvent::OUT16);
    e.port = port;
    e.value = value;
    record(e);
    if (!adapter_) return;
    bool handled = true;
    adapter_->port_out(port, uint8_t(value), handled);
    handled = true;
    adapter_->port_out(uint16_t(port + 1), uint8_t(value >> 8), handled);
}

uint8_t Machine::in8(uint16_t port) {
    OpGuard guard(*this, Op::PORT_IN, port);
    uint8_t value = 0xFF;
    if (adapter_) {
        bool handled = true;
        uint8_t v = adapter_->port_in(port, handled);
        if (handled) value = v;
    }
    TraceEvent e = event(TraceEvent::IN8);
    e.port = port;
    e.value = value;
    record(e);
    return value;
}

void Machine::io_delay() { OpGuard guard(*this, Op::OTHER); }

// ------------------------------------------------------------ interrupts

void Machine::cli() {
    OpGuard guard(*this, Op::FLAG);
    record(event(TraceEvent::CLI));
    interrupt_flag_ = false;
}

void Machine::sti() {
    OpGuard guard(*this, Op::FLAG);  // a held tick comes right after
    record(event(TraceEvent::STI));
    interrupt_flag_ = true;
}

static TraceEvent service(uint8_t vector, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                          uint16_t dx = 0) {
    TraceEvent e = event(TraceEvent::SERVICE);
    e.vector = vector;
    e.ax = ax;
    e.bx = bx;
    e.cx = cx;
    e.dx = dx;
    return e;
}

void Machine::get_vector(uint8_t vector, uint16_t& segment, uint16_t& offset) {
    OpGuard guard(*this, Op::SERVICE, 0x2135);
    record(service(0x21, uint16_t(0x3500 | vector)));
    const uint8_t* p = &ram_[vector * 4];
    offset = uint16_t(p[0] | (p[1] << 8));
    segment = uint16_t(p[2] | (p[3] << 8));
}

void Machine::set_vector(uint8_t vector, uint16_t segment, uint16_t offset) {
    OpGuard guard(*this, Op::SERVICE, 0x2125);
    TraceEvent e = service(0x21, uint16_t(0x2500 | vector), 0, 0, offset);
    e.segment = segment;
    e.offset = offset;
    record(e);
    uint8_t* p = &ram_[vector * 4];
    p[0] = uint8_t(offset);
    p[1] = uint8_t(offset >> 8);
    p[2] = uint8_t(segment);
    p[3] = uint8_t(segment >> 8);
}

void Machine::set_host_handler(uint16_t segment, uint16_t offset, std::function<void()> handler) {
    OpGuard guard(*this, Op::OTHER);
    host_handlers_[(uint32_t(segment) << 4) + offset] = std::move(handler);
}

// ------------------------------------------------------------ services

void Machine::dos_print(const char* text) {
    OpGuard guard(*this, Op::SERVICE, 0x2109);
    size_t n = 0;
    while (text[n] != '$') {
        // A host string ends at its NUL; reading on would leave the buffer.
        if (text[n] == 0 || n == 0xFFFF) fail("print text without '$'");
        ++n;
    }
    TraceEvent e = event(TraceEvent::CONSOLE);
    e.text.assign(text, n);
    console_ += e.text;
    record(std::move(e));
}

void Machine::dos_exit(uint8_t code) {
    OpGuard guard(*this, Op::SERVICE, 0x214C);
    TraceEvent e = event(TraceEvent::EXIT);
    e.value = code;
    record(e);
    exited_ = true;
    exit_code_ = code;
    stopped_ = true;
    throw ProgramExit{code};
}

uint16_t Machine::dos_get_psp() {
    OpGuard guard(*this, Op::SERVICE, 0x2162);
    record(service(0x21, 0x6200));
    return psp_segment_;
}

void Machine::video_bios(BiosRegs& regs) {
    OpGuard guard(*this, Op::SERVICE, uint16_t(0x1000 | regs.ax >> 8));
    record(service(0x10, regs.ax, regs.bx, regs.cx, regs.dx));
    if (!adapter_) return;
    BiosRegs entry = regs;
    if (!adapter_->video_bios(regs)) regs = entry;
}

void Machine::vbe_window_function(uint16_t segment, uint16_t offset, BiosRegs& regs) {
    OpGuard guard(*this, Op::FARCALL);
    TraceEvent e = event(TraceEvent::FARCALL);
    e.segment = segment;
    e.offset = offset;
    e.ax = regs.ax;
    e.bx = regs.bx;
    e.cx = regs.cx;
    e.dx = regs.dx;
    record(e);
    if (!adapter_) {
        char buf[64];
        snprintf(buf, sizeof buf, "far call to %04X:%04X, where no routine is", segment, offset);
        fail(buf);
    }
    adapter_->vbe_window_function(segment, offset, regs);
}

uint8_t Machine::key_read() {
    OpGuard guard(*this, Op::SERVICE, 0x1600);
    if (key_hook_) key_hook_();
    record(service(0x16, 0x0000));
    if (keys_.empty()) fail("read_key with no key waiting");
    Key k = keys_.front();
    keys_.pop_front();
    return k.character;
}

bool Machine::key_check(uint8_t& character) {
    OpGuard guard(*this, Op::SERVICE, 0x1601);
    if (key_hook_) key_hook_();
    record(service(0x16, 0x0100));
    if (keys_.empty()) return false;
    character = keys_.front().character;
    return true;
}

uint32_t Machine::tick_count() {
    OpGuard guard(*this, Op::SERVICE, 0x1A00);
    record(service(0x1A, 0x0000));
    return tick_count_.load();
}

// ------------------------------------------------------------ keyboard

void Machine::push_key(Key key) {
    OpGuard guard(*this, Op::OTHER);
    keys_.push_back(key);
}

size_t Machine::keys_waiting() const { return keys_.size(); }

}  // namespace pcsim
