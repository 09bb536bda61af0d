# Entry of the program: DOS starts it at image offset 0 with DS = ES = the
# PSP segment and SS:SP = 0276h:0200h relative to the load segment.  The
# compiled code expects DS = ES = SS, so the start-up code moves the stack
# to the same memory addressed from the program segment, keeps the PSP
# segment for the command tail and calls the program.
    .code16

    .section .entry, "ax"
    .globl _start
_start:
    .byte 0xE9                      # jmp near start16 (E9h + rel16)
    .word start16 - (_start + 3)

    .section .text.startup.entry, "ax"
start16:
    movw %ds, %bx                   # the PSP segment
    movw %cs, %ax
    cli
    movw %ax, %ss
    movl $__stack_top, %esp         # SP = 2960h, the top half of ESP clear
    sti
    movw %ax, %ds
    movw %ax, %es
    movw %bx, dos_psp_segment
    cld
    calll _ZN7selfpic9stub_mainEv    # selfpic::stub_main(), which exits through DOS
1:  hlt                             # not reached: the program exits via DOS
    jmp 1b

    .section .bss.dos_psp_segment, "aw", @nobits
    .globl dos_psp_segment
    .balign 2
dos_psp_segment:
    .word 0
    .section .note.GNU-stack,"",@progbits
