# The program's entry at the user timer-tick interrupt (vector 1Ch).  The
# BIOS calls it as an interrupt at every timer tick; it enables interrupts,
# saves every register, gives the compiled handler the segment registers
# it expects (DS = ES = SS = the program's segment), calls
# selfpic::timer_tick_handler(), restores everything and returns with IRET.
#
# A tick may come while DOS or the BIOS runs on a stack of its own (DOS
# switches stacks inside INT 21h and, with STACKS=, at every hardware
# interrupt); the entry then moves to a stack inside the program and back.
# That stack is the lowest 256 bytes of the program's own 512-byte stack:
# the handler is installed only for the timed wait, whose main flow (the
# wait loop and the vector calls) stays within the top 256 bytes.  On the
# program's own stack (SS = CS: the program was interrupted, or the entry
# itself on its private stack) it stays where it is, so a re-entered tick
# keeps working.  A tick that finds the private stack taken while it runs
# on a foreign stack (a BIOS call from the handler that moved to a stack of
# its own) returns at once: that tick is not counted, and nothing is
# overwritten.  IRET brings back the interrupt flag of the interrupted code.
    .code16
    .set TICK_STACK_SIZE, 0x100

    .section .text.tick_entry, "ax"
    .globl selfpic_tick_entry
selfpic_tick_entry:
    sti
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    cld
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ss, %bx
    cmpw %ax, %bx
    jne 1f
    movzwl %sp, %esp                # the compiled code addresses the stack by ESP
    calll _ZN7selfpic18timer_tick_handlerEv
    jmp 2f
1:  cli                             # the switch is one step for other ticks
    cmpb $0, tick_stack_busy        # the private stack is in use further up:
    jne 2f                          # leave this tick out rather than overwrite it
    incb tick_stack_busy
    movl %esp, tick_saved_stack     # offset, then the segment word
    movw %bx, tick_saved_stack+4
    movw %ax, %ss
    movl $__stack_bottom + TICK_STACK_SIZE, %esp
    sti
    calll _ZN7selfpic18timer_tick_handlerEv
    cli
    lssl tick_saved_stack, %esp
    decb tick_stack_busy
2:  popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    iret

    .section .bss.tick_saved_stack, "aw", @nobits
    .balign 4
tick_saved_stack:
    .skip 6
tick_stack_busy:
    .skip 2

    .section .note.GNU-stack, "", @progbits
