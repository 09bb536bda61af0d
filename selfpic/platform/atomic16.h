// Indivisible 16-bit accesses to a word shared with an interrupt handler.
// On DOS each is one instruction, so an interrupt falls before or after it;
// on the host the word is accessed atomically, since the simulated PC
// delivers its timer tick from a signal.
#pragma once
#include <stdint.h>

namespace selfpic::atomic16 {

#if defined(SELFPIC_DOS)
inline uint16_t load(volatile uint16_t* word) {
    uint16_t v;
    asm volatile("movw %1, %0" : "=r"(v) : "m"(*word) : "memory");
    return v;
}
inline void store(volatile uint16_t* word, uint16_t value) {
    asm volatile("movw %1, %0" : "=m"(*word) : "ri"(value) : "memory");
}
// One read-modify-write instruction: decw.
inline void decrement(volatile uint16_t* word) {
    asm volatile("decw %0" : "+m"(*word) : : "memory", "cc");
}
#else
inline uint16_t load(volatile uint16_t* word) {
    return __atomic_load_n(word, __ATOMIC_SEQ_CST);
}
inline void store(volatile uint16_t* word, uint16_t value) {
    __atomic_store_n(word, value, __ATOMIC_SEQ_CST);
}
inline void decrement(volatile uint16_t* word) {
    __atomic_fetch_sub(word, uint16_t(1), __ATOMIC_SEQ_CST);
}
#endif

}  // namespace selfpic::atomic16
