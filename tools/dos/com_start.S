# Start-up of the DOS test tools (.COM): DOS enters at offset 100h with
# CS = DS = ES = SS = the PSP segment and SP near the top of the segment.
# Clears the zero-initialised variables, calls tool_main() and exits with
# its result as the errorlevel.
    .code16
    .section .com_entry, "ax"
    .globl _start
_start:
    movzwl %sp, %esp                # the compiled code addresses the stack by ESP
    cld
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll tool_main
    movb $0x4C, %ah
    int $0x21

    .section .note.GNU-stack, "", @progbits
