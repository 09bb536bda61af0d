// A simulated IBM PC compatible for running a real-mode DOS program's logic
// natively on the host: 1 MB of memory, a port bus, one display adapter,
// the DOS, BIOS and VBE services a program calls, the BIOS tick count with
// a timer tick delivered as an asynchronous interrupt, and the keyboard
// buffer.  Every port access and service call is recorded in order.
//
// The machine knows nothing of the program that runs on it: a program
// binds its platform layer to these calls.
#pragma once
#include <stdint.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pcsim/adapters/adapter.h"
#include "pcsim/trace.h"

namespace pcsim {

constexpr uint32_t MEMORY_SIZE = 0x100000;

// Thrown by dos_exit() to end the program's run; Machine::run catches it.
struct ProgramExit {
    uint8_t code;
};

// Thrown when the program does what no test should let it do (a read
// behind its loaded image, a store outside display memory, a call the
// machine does not offer).  Machine::run records it as the fault.
struct MachineFault {
    std::string what;
};

// How long a run may go on before the machine ends it as one that does not
// end: machine operations (port and memory accesses, service calls,
// interrupt enables and disables) and events kept in the trace.  The
// defaults lie far above the largest legitimate run of a picture program
// (a 640x480 picture faded in and out, a 99-second timed wait).
struct RunLimits {
    uint64_t operations = 64u << 20;
    size_t trace_events = 4u << 20;
};

struct Key {
    uint8_t character;  // 0 for keys without one
    uint8_t scan;
};

class Machine {
public:
    // `adapter` may be null: no display adapter at all.
    explicit Machine(std::unique_ptr<Adapter> adapter);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Adapter* adapter() { return adapter_.get(); }

    // ------------------------------------------------------------ loading
    // Loads an MZ executable as DOS does: a PSP at `psp_segment` with the
    // command tail (length byte at 80h, characters from 81h, CR behind),
    // the load image from psp_segment + 10h, the image's end recorded.
    // Returns false for a file that is not a loadable MZ executable.
    bool load_executable(const std::vector<uint8_t>& file, const std::string& tail,
                         uint16_t psp_segment = 0x0800);
    // The same with a tail buffer written byte for byte (length byte
    // included), for malformed tails: bytes[0] goes to PSP:80h.
    void set_raw_command_tail(const std::vector<uint8_t>& bytes);

    uint16_t psp_segment() const { return psp_segment_; }
    uint16_t program_segment() const { return psp_segment_ + 0x10; }
    uint32_t image_start() const { return uint32_t(program_segment()) << 4; }
    uint32_t image_end() const { return image_end_; }  // linear, exclusive
    // End of the program's memory block as DOS would record it in PSP:02h.
    uint16_t memory_top_segment() const { return 0xA000; }

    // ------------------------------------------------------------ running
    // Runs `program` until it exits through dos_exit(), faults, or returns.
    // While it runs, the timer tick arrives every `tick_period_us`
    // microseconds of real time (0: no ticks).  Returns the exit code, or
    // -1 when the program faulted (see fault()) or returned.
    //
    // The tick is a signal (SIGUSR1) sent to the thread that calls run():
    // it interrupts the program between two of its steps, never inside a
    // machine operation (a tick that comes during one, or while interrupts
    // are disabled, is held and delivered when the operation ends or at
    // sti).  The program's own code between operations must not allocate
    // while a host handler is installed at vector 1Ch.  An exit or fault
    // inside a handler that the signal ran is raised at the program's next
    // operation; no tick is delivered after it.
    int run(const std::function<void()>& program, unsigned tick_period_us = 200);
    const std::string& fault() const { return fault_; }
    // The bounds that run() applies from its start; a test lowers them.
    void set_run_limits(const RunLimits& limits) { limits_ = limits; }
    const RunLimits& run_limits() const { return limits_; }
    // Machine operations counted since run() began.
    uint64_t operations() const { return operations_; }
    bool exited() const { return exited_; }
    uint8_t exit_code() const { return exit_code_; }

    // ------------------------------------------------------------ memory
    // The processor's view: RAM, display memory through the adapter, ROM.
    // Reads of the PSP other than its word at 02h and the command tail at
    // 80h-FFh, reads behind the loaded image (between image_end() and
    // A0000h) and writes outside display memory fault.
    uint8_t read8(uint32_t linear);
    void write8(uint32_t linear, uint8_t value);
    uint16_t read16(uint32_t linear);
    void write16(uint32_t linear, uint16_t value);
    // Raw RAM, for loading, ROM images and inspection (no checks, no trace).
    uint8_t* ram() { return ram_.data(); }
    // Places a ROM image (video BIOS at C0000h, ...): readable, not writable.
    void map_rom(uint32_t linear, const std::vector<uint8_t>& bytes);

    // ------------------------------------------------------------ ports
    void out8(uint16_t port, uint8_t value);
    void out16(uint16_t port, uint16_t value);
    uint8_t in8(uint16_t port);
    void io_delay();  // not traced

    // ------------------------------------------------------------ interrupts
    void cli();
    void sti();
    bool interrupts_enabled() const { return interrupt_flag_; }
    // The IVT in low memory, 4 bytes per vector.
    void get_vector(uint8_t vector, uint16_t& segment, uint16_t& offset);  // DOS 35h
    void set_vector(uint8_t vector, uint16_t segment, uint16_t offset);    // DOS 25h
    // A host function that the BIOS calls when a vector points at
    // segment:offset: the program's interrupt handler entry.
    void set_host_handler(uint16_t segment, uint16_t offset, std::function<void()> handler);
    // Timer ticks delivered so far (the INT 1Ah count advances with each).
    uint32_t ticks() const { return tick_count_.load(); }

    // ------------------------------------------------------------ services
    void dos_print(const char* text);                 // 09h
    [[noreturn]] void dos_exit(uint8_t code);         // 4Ch
    uint16_t dos_get_psp();                           // 62h
    void video_bios(BiosRegs& regs);                  // INT 10h, AX..DX
    void vbe_window_function(uint16_t segment, uint16_t offset, BiosRegs& regs);
    uint8_t key_read();                               // INT 16h 00h
    bool key_check(uint8_t& character);               // INT 16h 01h
    uint32_t tick_count();                            // INT 1Ah 00h

    // ------------------------------------------------------------ keyboard
    void push_key(Key key);
    size_t keys_waiting() const;
    // Called at every key read or check, before the keyboard answers (a
    // tool takes its picture of the screen there).  Empty: none.
    void set_key_hook(std::function<void()> hook) { key_hook_ = std::move(hook); }

    // ------------------------------------------------------------ record
    const Trace& trace() const { return trace_; }
    void clear_trace() { trace_.clear(); }
    // Everything printed through DOS function 09h, concatenated.
    const std::string& console() const { return console_; }

private:
    friend class OpGuard;
    // What an operation touched, for naming the loop of a run that does
    // not end: the kind, and the port or the service (vector, AH).
    enum class Op : uint8_t { MEMORY_READ, MEMORY_WRITE, PORT_IN, PORT_OUT, SERVICE, FARCALL, FLAG, OTHER };
    struct OpNote {
        Op op;
        bool interrupts;  // the interrupt flag at the operation
        uint16_t key;     // port, or vector << 8 | AH
    };
    static constexpr size_t RECENT_OPS = 256;
    void enter(Op op, uint16_t key);  // start of a machine operation
    std::string did_not_end() const;
    void leave();  // its end: a held tick may be delivered here
    [[noreturn]] void fail(const std::string& what);
    void record(TraceEvent event);
    void deliver_tick();
    void tick_signal();  // from the signal handler
    static void signal_handler(int);

    std::unique_ptr<Adapter> adapter_;
    std::vector<uint8_t> ram_;
    std::vector<bool> rom_;  // per 2 KB block from C0000h
    uint16_t psp_segment_ = 0x0800;
    uint32_t image_end_ = 0;
    Trace trace_;
    std::string console_;
    std::string fault_;
    RunLimits limits_;
    // Counted by enter() while a run goes on; reset by run().  The ring of
    // the latest operations is read by did_not_end() alone.
    uint64_t operations_ = 0;
    OpNote recent_[RECENT_OPS] = {};
    bool exited_ = false;
    uint8_t exit_code_ = 0;
    std::deque<Key> keys_;
    std::map<uint32_t, std::function<void()>> host_handlers_;  // by linear address
    std::function<void()> key_hook_;

    volatile bool interrupt_flag_ = true;
    std::atomic<int> in_operation_{0};
    std::atomic<bool> tick_pending_{false};
    std::atomic<uint32_t> tick_count_{0};
    std::atomic<bool> running_{false};
    // Set once the program's run is ending (exit or fault thrown): no tick
    // is delivered any more.
    std::atomic<bool> stopped_{false};
    bool in_tick_ = false;  // a tick handler is running
    // An exit or fault raised inside a tick handler that the signal
    // delivered: raised again on the main flow at its next operation.
    enum Deferred : uint8_t { NOTHING, DEFERRED_EXIT, DEFERRED_FAULT };
    Deferred deferred_ = NOTHING;
    uint8_t deferred_code_ = 0;
    std::string deferred_fault_;
};

// A machine with the named adapter: "cga", "ega", "vga", "hercules",
// "none" (no graphics card), and the chipset models that later files add.
// Returns null for an unknown name.
std::unique_ptr<Machine> make_machine(const std::string& adapter);

// Writes `image` as an 8-bit RGB PNG.  Returns false on an I/O error.
bool write_png(const Image& image, const std::string& path);

}  // namespace pcsim
