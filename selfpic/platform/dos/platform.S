# The platform operations that go through DOS (INT 21h), the video and
# VESA BIOS (INT 10h), the keyboard BIOS (INT 16h) and the time of day
# (INT 1Ah).  Each is a few instructions around one INT, written here
# rather than through a register block because the program has very little
# room for code.
#
# Calling convention of the compiled code (-m16 -mregparm=3): arguments in
# EAX, EDX, ECX, further ones on the stack above the 32-bit return address;
# the result in EAX (a FarAddress: offset in AX, segment in the top half);
# EBX, ESI, EDI, EBP, DS and ES are kept, and so are FS and GS, which the
# drawing loop owns (farptr.h).  Byte and word arguments arrive in the low
# part of their register only.
#
# DOS, INT 16h and INT 1Ah keep every register that they do not answer in.
# The video BIOS and the VESA BIOS may not: every INT 10h goes through
# video_call, which keeps all registers but the result.
    .code16

    .macro op name
    .section .text.\name, "ax"
    .globl \name
\name:
    .endm

# ------------------------------------------------------------------ DOS

# void print_text(const char* text)                       DOS 09h, DS:DX
op _ZN7selfpic8platform10print_textEPKc
    movw %ax, %dx
    movb $0x09, %ah
    int $0x21
    retl

# [[noreturn]] void exit_program(uint8_t code)            DOS 4Ch, AL
op _ZN7selfpic8platform12exit_programEh
    movb $0x4C, %ah
    int $0x21

# FarAddress get_command_tail()                           DOS 62h: BX = PSP
op _ZN7selfpic8platform16get_command_tailEv
    pushl %ebx
    movb $0x62, %ah
    int $0x21
    movw %bx, %ax
    shll $16, %eax
    movb $0x80, %al                 # PSP:0080h
    popl %ebx
    retl

# FarAddress get_interrupt_vector(uint8_t vector)         DOS 35h: ES:BX
op _ZN7selfpic8platform20get_interrupt_vectorEh
    pushl %ebx
    pushw %es
    movb $0x35, %ah
    int $0x21
    movw %es, %ax
    shll $16, %eax
    movw %bx, %ax
    popw %es
    popl %ebx
    retl

# void set_interrupt_vector(uint8_t vector, FarAddress handler)
#                                                         DOS 25h, DS:DX
op _ZN7selfpic8platform20set_interrupt_vectorEhNS0_10FarAddressE
    pushw %ds
    pushl %edx
    popw %dx                        # the offset
    popw %ds                        # the segment
    movb $0x25, %ah
    int $0x21
    popw %ds
    retl

# FarAddress timer_tick_entry()
op _ZN7selfpic8platform16timer_tick_entryEv
    movw %cs, %ax
    shll $16, %eax
    movw $selfpic_tick_entry, %ax
    retl

# uint16_t program_segment()
op _ZN7selfpic8platform15program_segmentEv
    movw %cs, %ax
    retl

# FarAddress readable_end(): segment = the word at PSP:0002h, the first
# paragraph behind the program's memory block; offset 0.
op _ZN7selfpic8platform12readable_endEv
    pushw %es
    movw dos_psp_segment, %es
    movw %es:2, %ax
    shll $16, %eax
    popw %es
    retl

# ------------------------------------------------------------------ video BIOS, VESA BIOS
# Each operation saves every register (pushal, ES), loads the call's
# registers and ends in video_call, which makes the call and returns AX
# (the whole EAX) to the compiled caller.

# void set_video_mode(uint8_t mode)                       00h
op _ZN7selfpic8platform14set_video_modeEh
    pushal
    pushw %es
    movb $0x00, %ah
    jmp video_call

# uint8_t get_video_mode()                                0Fh: AL
op _ZN7selfpic8platform14get_video_modeEv
    pushal
    pushw %es
    movb $0x0F, %ah
    jmp video_call

# uint8_t get_video_state(uint8_t* buffer)                1B00h, BX = 0, ES:DI
op _ZN7selfpic8platform15get_video_stateEPh
    pushal
    pushw %es
    xorw %bx, %bx
    movw %ax, %di
    movw $0x1B00, %ax
    jmp video_call_buffer

# uint8_t get_ega_info()                                  12h, BL = 10h: BL
op _ZN7selfpic8platform12get_ega_infoEv
    pushal
    pushw %es
    movb $0x12, %ah
    movb $0x10, %bl
    pushw %ds
    pushw %fs
    pushw %gs
    int $0x10
    movb %bl, %al                   # the answer is BL
    jmp video_done

# void set_palette_register(uint8_t reg, uint8_t value)   1000h, BL, BH
op _ZN7selfpic8platform20set_palette_registerEhh
    pushal
    pushw %es
    movb %al, %bl
    movb %dl, %bh
    movw $0x1000, %ax
    jmp video_call

# void set_dac_register(uint16_t reg, uint8_t red, uint8_t green, uint8_t blue)
#                                                         1010h, BX, DH, CH, CL
op _ZN7selfpic8platform16set_dac_registerEthhh
    pushal
    pushw %es
    movw %ax, %bx
    movb %dl, %dh
    movb %cl, %ch
    movb 38(%esp), %cl              # blue: above ES, the 32 bytes of pushal and the return address
    movw $0x1010, %ax
    jmp video_call

# uint16_t get_vbe_info(uint8_t* buffer)                  4F00h, ES:DI: AX
op _ZN7selfpic8platform12get_vbe_infoEPh
    pushal
    pushw %es
    movw %ax, %di
    movw $0x4F00, %ax
    jmp video_call_buffer

# void get_vbe_mode_info(uint16_t mode, uint8_t* buffer)  4F01h, CX, ES:DI
op _ZN7selfpic8platform17get_vbe_mode_infoEtPh
    pushal
    pushw %es
    movw %ax, %cx
    movw %dx, %di
    movw $0x4F01, %ax
    jmp video_call_buffer

# void set_vbe_mode(uint16_t mode)                        4F02h, BX
op _ZN7selfpic8platform12set_vbe_modeEt
    pushal
    pushw %es
    movw %ax, %bx
    movw $0x4F02, %ax
    jmp video_call

# void set_vbe_window(uint16_t position)                  4F05h, BX = 0 (window A, set), DX
op _ZN7selfpic8platform14set_vbe_windowEt
    pushal
    pushw %es
    movw %ax, %dx
    xorw %bx, %bx
    movw $0x4F05, %ax
    jmp video_call

# void call_vbe_window_function(FarAddress function, uint16_t position)
# Far call to the window function, AX = 4F05h, BX = 0, DX = position; the
# function returns with RETF.
op _ZN7selfpic8platform24call_vbe_window_functionENS0_10FarAddressEt
    pushal
    pushw %es
    pushw %ds
    pushw %fs
    pushw %gs
    pushl %eax                      # offset, then segment: an m16:16 pointer
    movw $0x4F05, %ax
    xorw %bx, %bx
    lcallw *(%esp)
    popl %eax
    jmp video_done

    .section .text.video_call, "ax"
video_call_buffer:
    pushw %cs                       # the buffer lies in the program's segment
    popw %es
video_call:
    pushw %ds
    pushw %fs
    pushw %gs
    int $0x10
video_done:
    popw %gs
    popw %fs
    popw %ds
    movl %eax, 30(%esp)             # the saved EAX: above ES and EDI..ECX
    popw %es
    popal
    cld
    retl

# ------------------------------------------------------------------ hardware

    .set DAC_WRITE_INDEX, 0x3C8
    .set DAC_DATA, 0x3C9            # DAC_WRITE_INDEX + 1

# void write_dac_entries(const uint8_t* rgb, uint16_t count, uint8_t mask)
# Per entry: the index to 3C8h, then its three bytes >> 2 & mask to 3C9h.
# The three bytes are shifted and masked together in one double word (the
# fourth byte, read but not written, is the next entry's red, or the byte
# behind the last entry, which lies in the program image).
op _ZN7selfpic8platform17write_dac_entriesEPKhth
    pushl %esi
    pushl %ebx
    pushl %ebp
    movw %ax, %si                   # the entries (DS = SS)
    movzbl %cl, %ebp
    imull $0x01010101, %ebp, %ebp   # the mask in every byte, its top bits cleared
    andl $0x3F3F3F3F, %ebp
    movw %dx, %cx                   # the count
    jcxz 2f
    xorb %bl, %bl                   # the index
    movw $DAC_WRITE_INDEX, %dx
1:  movb %bl, %al
    outb %al, %dx
    incw %dx                        # DAC_DATA
    movl (%si), %eax
    addw $3, %si
    shrl $2, %eax
    andl %ebp, %eax
    outb %al, %dx                   # red
    shrl $8, %eax
    outb %al, %dx                   # green
    shrl $8, %eax
    outb %al, %dx                   # blue
    decw %dx                        # DAC_WRITE_INDEX
    incb %bl
    loop 1b
2:  popl %ebp
    popl %ebx
    popl %esi
    retl

# ------------------------------------------------------------------ keyboard, timer

# uint8_t read_key()                                      INT 16h 00h: AL
op _ZN7selfpic8platform8read_keyEv
    movb $0x00, %ah
    int $0x16
    retl

# bool check_key(uint8_t* code)                           INT 16h 01h: ZF, AL
# Also called at interrupt time: it keeps no state.
op _ZN7selfpic8platform9check_keyEPh
    movl %eax, %edx
    movb $0x01, %ah
    int $0x16
    jz 1f                           # ZF: no key waits
    movb %al, (%edx)
    movb $1, %al
    retl
1:  movb $0, %al
    retl

# uint32_t get_tick_count()                               INT 1Ah 00h: CX:DX
op _ZN7selfpic8platform14get_tick_countEv
    movb $0x00, %ah
    int $0x1A
    movw %cx, %ax
    shll $16, %eax
    movw %dx, %ax
    retl

    .section .note.GNU-stack, "", @progbits
