// Port access, the I/O pause and the interrupt flag for the DOS build: each
// is one or two instructions, so they are defined inline here, for every
// translation unit that sees platform.h.
#pragma once
#include <stdint.h>

namespace selfpic::platform {

inline void port_out_byte(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port) : "memory");
}
inline void port_out_word(uint16_t port, uint16_t value) {
    asm volatile("outw %w0, %w1" : : "a"(value), "Nd"(port) : "memory");
}
inline uint8_t port_in_byte(uint16_t port) {
    uint8_t v;
    asm volatile("inb %w1, %b0" : "=a"(v) : "Nd"(port) : "memory");
    return v;
}
// A write to the POST diagnostic port takes about a microsecond on the ISA
// bus, whatever the processor's speed.
inline void io_delay() { asm volatile("outb %%al, $0x80" : : : "memory"); }

inline void disable_interrupts() { asm volatile("cli" : : : "memory"); }
inline void enable_interrupts() { asm volatile("sti" : : : "memory"); }

}  // namespace selfpic::platform
