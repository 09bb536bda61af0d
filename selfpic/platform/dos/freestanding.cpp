// The four memory routines that the compiler may call on its own (block
// copies and clears of structures).  Everything lies in the program's one
// segment with DS = ES, so each is a string instruction on SI, DI and CX.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
    uint32_t d = uint32_t(uintptr_t(dst)), s = uint32_t(uintptr_t(src)), c = n;
    asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(c) : : "memory");
    return dst;
}

void* memset(void* dst, int value, size_t n) {
    uint32_t d = uint32_t(uintptr_t(dst)), c = n;
    asm volatile("rep stosb" : "+D"(d), "+c"(c) : "a"(value) : "memory");
    return dst;
}

// Overlapping blocks: a destination above the source is copied downward
// from the last byte.
void* memmove(void* dst, const void* src, size_t n) {
    uint32_t d = uint32_t(uintptr_t(dst)), s = uint32_t(uintptr_t(src)), c = n;
    if (d > s) {
        d += c - 1;
        s += c - 1;
        asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(c) : : "memory");
    } else {
        asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(c) : : "memory");
    }
    return dst;
}

int memcmp(const void* a, const void* b, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(a);
    const uint8_t* q = static_cast<const uint8_t*>(b);
    for (; n; --n, ++p, ++q)
        if (*p != *q) return *p - *q;
    return 0;
}

}  // extern "C"
