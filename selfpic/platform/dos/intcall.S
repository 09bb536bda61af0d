# The generic software-interrupt call of the DOS backend (bios.h), for
# callers that need a whole register set: the DOS test tools among them.
# It follows the compiler's convention (-mregparm=3: arguments in EAX, EDX,
# ECX; 32-bit calll/retl) and keeps every register of the caller.
    .code16

# void intcall(uint8_t vector [AL], const BiosRegs* in [EDX], BiosRegs* out [ECX])
#
# BiosRegs: eax 0, ebx 4, ecx 8, edx 12, esi 16, edi 20, ds 24, es 26,
# eflags 28.  The handler is entered exactly as INT enters it (flags,
# CS and IP on the stack, interrupts off), through a far call to the
# address in the vector table; nothing is patched, so the routine may be
# used from the program and from its timer-tick handler alike.
    .section .text.intcall, "ax"
    .globl intcall
intcall:
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    pushl %ecx                      # out
    xorw %bx, %bx
    movw %bx, %es
    movzbw %al, %bx
    shlw $2, %bx
    pushl %es:(%bx)                 # the handler: vector table entry 0000:vector*4
    movw %dx, %si                   # in
    movl 4(%si), %ebx
    movl 8(%si), %ecx
    movl 12(%si), %edx
    movl 20(%si), %edi
    movl 0(%si), %eax
    movw 26(%si), %es
    pushw 24(%si)
    movl 16(%si), %esi
    popw %ds
    pushfw
    cli
    lcallw *2(%esp)                 # the handler returns with IRET
    pushfl
    pushw %ds
    pushl %esi
    movw %ss, %si                   # SS is the program's segment here
    movw %si, %ds
    movw %sp, %si
    movw 14(%si), %si               # out: above esi, ds, eflags and the handler
    movl %eax, 0(%si)
    movl %ebx, 4(%si)
    movl %ecx, 8(%si)
    movl %edx, 12(%si)
    movl %edi, 20(%si)
    movw %es, 26(%si)
    popl 16(%si)
    popw 24(%si)
    popl 28(%si)
    addw $8, %sp                    # the handler's address and out
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    cld
    retl

    .section .note.GNU-stack, "", @progbits
