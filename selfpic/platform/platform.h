// The operations that selfpic needs of DOS, the PC BIOS, the VESA BIOS and
// the display hardware.  Nothing else in the program touches the machine.
//
// Two backends implement this header, chosen by the build:
//   dos/  the real program: INT 21h, INT 10h, INT 16h, INT 1Ah, in/out;
//   sim/  the host build: a binding to the simulated PC in pcsim/.
// Hot far-memory accesses (row reads, video stores) live in farptr.h.
#pragma once
#include <stdint.h>

namespace selfpic::platform {

// A real-mode address.  In memory the offset word comes first, as in the
// interrupt vector table and the VBE blocks.
struct FarAddress {
    uint16_t offset;
    uint16_t segment;
};
static_assert(sizeof(FarAddress) == 4, "FarAddress is two words");

inline uint32_t linear(FarAddress a) {
    return (uint32_t(a.segment) << 4) + a.offset;
}

// ---------------------------------------------------------------- DOS

// DOS function 09h.  Every character before the first '$' goes to standard
// output, CR LF included; the '$' does not.  `text` must contain a '$'.
void print_text(const char* text);

// DOS function 4Ch.  The code becomes the errorlevel.  Does not return.
[[noreturn]] void exit_program(uint8_t code);

// DOS function 62h.  Gives the address of the command tail in the program
// segment prefix: the length byte at PSP:0080h, the characters from 0081h.
// The buffer ends at PSP:00FFh; callers never read behind it.
FarAddress get_command_tail();

// DOS functions 35h and 25h.  After set_interrupt_vector the new handler is
// the one called from the next interrupt on.  Callers bracket both with
// disable_interrupts / enable_interrupts.
FarAddress get_interrupt_vector(uint8_t vector);
void set_interrupt_vector(uint8_t vector, FarAddress handler);

// The far address through which the BIOS can call the program's
// timer_tick_handler() as an interrupt handler at vector 1Ch.  The entry
// enables interrupts, preserves every register and returns with IRET.
FarAddress timer_tick_entry();

// The segment at which DOS loaded the program image: image offset x is
// offset x in this segment.
uint16_t program_segment();

// The first byte behind the memory that holds the loaded image: no read of
// the picture's rows may reach it.  On DOS the end of the program's memory
// block (PSP offset 02h); on the simulated PC the end of the loaded file.
FarAddress readable_end();

// ---------------------------------------------------------------- BIOS video

// INT 10h function 00h.  Mode has bit 7 clear: the BIOS clears display
// memory and loads the mode's default palette.  In modes 10h and 12h a
// byte written to A000h is stored unchanged in each plane that the
// sequencer map mask enables, and all four are enabled.
void set_video_mode(uint8_t mode);

// INT 10h function 0Fh: the current mode byte.
uint8_t get_video_mode();

// INT 10h function 1B00h with a 64-byte buffer: returns AL, 1Bh when the
// function exists (a VGA).
uint8_t get_video_state(uint8_t* buffer);

// INT 10h function 12h with BL=10h (EGA information): returns BL, which an
// EGA or VGA BIOS replaces with its memory size (0-3) and any other BIOS
// leaves at 10h.
uint8_t get_ega_info();

// INT 10h function 1000h: palette register (0-15) := value.
void set_palette_register(uint8_t reg, uint8_t value);

// INT 10h function 1010h: DAC register := red, green, blue (6 bits each).
void set_dac_register(uint16_t reg, uint8_t red, uint8_t green, uint8_t blue);

// VBE function 4F00h into a 512-byte buffer: the status word (AX); 004Fh
// means a VESA BIOS answered and filled the buffer.  A VBE 2.0 or later
// BIOS may write all 512 bytes and put the mode list inside them.
uint16_t get_vbe_info(uint8_t* buffer);

// VBE function 4F01h for `mode` into a 256-byte buffer.  Status ignored.
void get_vbe_mode_info(uint16_t mode, uint8_t* buffer);

// VBE function 4F02h, bit 15 of `mode` clear (memory cleared).
void set_vbe_mode(uint16_t mode);

// VBE function 4F05h: window A, subfunction 0 (set), window position in
// WinGranularity units.  Status ignored.
void set_vbe_window(uint16_t position);

// Far call to the VBE window function with AX=4F05h, BX=0000h and DX =
// position: the same effect as set_vbe_window.  `function` has a nonzero
// segment.
void call_vbe_window_function(FarAddress function, uint16_t position);

// ---------------------------------------------------------------- keyboard, timer

// INT 16h function 00h: waits for a key, takes it out of the buffer and
// gives its character code (0 for a key without one).
uint8_t read_key();

// INT 16h function 01h: true when a key waits, with its character code in
// *code; the key stays in the buffer.  Safe at interrupt time.
bool check_key(uint8_t* code);

// INT 1Ah function 00h: timer ticks since midnight.  Changes at every tick.
uint32_t get_tick_count();

// ---------------------------------------------------------------- hardware

void port_out_byte(uint16_t port, uint8_t value);
// One 16-bit access: the low byte reaches `port`, the high byte port + 1.
void port_out_word(uint16_t port, uint16_t value);
uint8_t port_in_byte(uint16_t port);
// A short pause between two accesses to one adapter.
void io_delay();

// Loads DAC entries 0 to count - 1 (at most 256) from `rgb`, three bytes
// an entry: per entry port 3C8h := its index, then port 3C9h := each of
// its three bytes shifted right by 2 and ANDed with `mask`.  The DOS
// version also reads the byte behind the last entry (and writes nothing of
// it): `rgb` lies in the program's own data.
void write_dac_entries(const uint8_t* rgb, uint16_t count, uint8_t mask);

// No interrupt is taken between the two.  enable_interrupts enables them
// whatever their state before.  Safe at interrupt time.
void disable_interrupts();
void enable_interrupts();

// Reads of the video BIOS ROM and of the VBE mode list.
uint8_t read_far_byte(FarAddress address);
uint16_t read_far_word(FarAddress address);

// Word accesses to display memory: the video-memory probe writes a word and
// reads it back at once; the Hercules set-up fills `count` consecutive words
// from `offset` upward (0 fills nothing).  Byte stores and block writes of
// picture rows are in farptr.h.
void write_display_word(uint16_t segment, uint16_t offset, uint16_t value);
uint16_t read_display_word(uint16_t segment, uint16_t offset);
void fill_display_words(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count);

}  // namespace selfpic::platform

#if defined(SELFPIC_DOS)
// On DOS the port, pause and interrupt-flag operations are single
// instructions, defined inline.
#include "selfpic/platform/dos/ports.h"
#endif
