# The row primitives of farptr.h: far::decode_run_length, the run-length
# decoder, and far::copy_raw_row, the raw row copy.  Both read at FS:SI,
# store at GS:DI (through ES for the string instructions), stop when the
# write offset wraps to 0 so that the caller can map the next bank, and
# move the caller's cursor and span on.
#
# The decoder has two paths.  The fast one reads without a bound check: it
# is taken while at least two bytes are readable for every pixel left in
# the row (one group at least), which covers every group up to the row's
# end, since each group gives a pixel and takes at most two bytes.  A
# count-0 run (C0h v) takes two bytes and gives nothing, so it ends the
# fast stretch and the path is chosen afresh.  The checked path counts
# every byte against the readable bytes and stops in front of the first
# one that is not readable.
#
# The fast path stores in two phases: while pixels are below store_end
# (EDX = store_end - pixels), then, up to the row's end, only counts them
# (EDX = row_end - pixels).  Literal bytes go one at a time, or four at a
# time with one double-word move once two follow each other; runs of one
# pixel (C1h v) are one move; longer runs fill with double words.  A row
# whose stores reach offset FFFFh (a row across a bank end) takes the
# checked path, which stops at the wrap.  Counters are 32 bits wide,
# offsets 16.
#
# In the fast path the readable bytes are not counted one by one: each
# stretch starts at a mark and charges SI - mark when it ends.  A stretch
# reads at most two bytes for each pixel left, fewer than 64 KB, so the
# 16-bit difference is exact even where SI wraps.
#
# Registers of the decoder: SI, DI the read and write offsets, EDX the
# pixel counter as above, EBX the bytes readable from the mark on, BP the
# span.  On the stack: the mark (a word).  Calling convention as in platform.S: the ReadCursor's address in
# AX, the RunLengthSpan's in DX, the RowStatus in AL; every other register
# is kept.  DS = SS, so BP addresses the span.
    .code16

    # ReadCursor and RunLengthSpan, field by field.
    .set CURSOR_OFFSET, 0
    .set CURSOR_END, 4
    .set SPAN_PIXELS, 0
    .set SPAN_STORE_END, 4
    .set SPAN_ROW_END, 8
    .set SPAN_VIDEO, 12
    .set SPAN_PENDING, 14
    .set SPAN_VALUE, 15

    # RowStatus
    .set CUT_SHORT, 0
    .set COMPLETE, 1
    .set WRAPPED, 2

    .set SAVED_EAX, 30              # above ES and EDI..ECX of PUSHAL
    .set SAVED_EAX_RAW, 28          # above EDI..ECX of PUSHAL

    .section .text.decode_run_length, "ax"
    .globl _ZN7selfpic3far17decode_run_lengthERNS_10ReadCursorERNS0_13RunLengthSpanE
_ZN7selfpic3far17decode_run_lengthERNS_10ReadCursorERNS0_13RunLengthSpanE:
    pushal
    pushw %es
    pushw %gs
    popw %es                        # stores go to the video segment
    movw %dx, %bp
    movw %ax, %bx
    movw CURSOR_OFFSET(%bx), %si
    movl CURSOR_END(%bx), %ebx
    movzwl %si, %eax
    subl %eax, %ebx
    jae 1f
    xorl %ebx, %ebx                 # the cursor stands at or behind its end
1:  movw SPAN_VIDEO(%bp), %di
    movl SPAN_PIXELS(%bp), %edx
    pushw %si                       # the mark
    # A call after a wrap (pixels above 0) goes on with the group that the
    # wrap split: its rest, pending, is stored first; a row that ended with
    # the store at FFFFh is complete.  Only a fresh row must read a group.
    movzbw SPAN_PENDING(%bp), %cx
    jcxz 2f
    movb $0, SPAN_PENDING(%bp)
    movb SPAN_VALUE(%bp), %al
    call put_group
    jmp 3f
2:  testl %edx, %edx
    jz choose_path
3:  cmpl SPAN_ROW_END(%bp), %edx
    jge complete
    jmp choose_path

# EDX = pixels decoded.  Charges the bytes read since the mark, sets the
# mark at SI and chooses the path for the rest of the row.
choose:
    call charge
choose_path:
    movl SPAN_ROW_END(%bp), %eax
    subl %edx, %eax                 # pixels left in the row
    jg 1f
    movl $1, %eax                   # a row reads one group at least
1:  addl %eax, %eax
    cmpl %ebx, %eax
    ja checked
    movl SPAN_STORE_END(%bp), %eax
    subl %edx, %eax                 # pixels left to store
    jle 3f
    movw %di, %cx
    addw %ax, %cx                   # below 32768: it fits the low word
    jc checked                      # the stores reach offset FFFFh
    movl %eax, %edx
    jmp store
3:  negl %edx
    addl SPAN_ROW_END(%bp), %edx
    jmp skip

# Takes the bytes read since the mark from EBX and sets the mark at SI.
charge:
    movw %si, %ax
    subw 2(%esp), %ax               # the mark, above the return address
    movzwl %ax, %eax
    subl %eax, %ebx
    movw %si, 2(%esp)
    ret

# ---------------------------------------------------------------- fast, storing
# EDX = pixels left to the store limit, above 0.
store:
    cmpb $0xC0, %fs:(%si)
    jae store_run
    movsb %fs:(%si), %es:(%di)      # a literal pixel
    decl %edx
    jle stored
    cmpb $0xC0, %fs:(%si)
    jae store_run
literals4:                          # two literals in a row: four at a time
    cmpl $4, %edx
    jl literals
    movl %fs:(%si), %eax
    movl %eax, %ecx
    addl %ecx, %ecx
    andl %eax, %ecx
    testl $0x80808080, %ecx         # a byte with both top bits set: a run code
    jnz literals
    movsl %fs:(%si), %es:(%di)
    subl $4, %edx
    jg literals4
    jmp stored
literals:                           # up to the run code found above, or the end
    cmpb $0xC0, %fs:(%si)
    jae store_run
    movsb %fs:(%si), %es:(%di)
    decl %edx
    jg literals
    jmp stored

store_run:
    lodsb %fs:(%si), %al
    cmpb $0xC1, %al
    je store_single
    jb store_zero
    andl $0x3F, %eax
    movl %eax, %ecx                 # the count, 2 to 63
    lodsb %fs:(%si), %al            # EAX = the value
    subl %ecx, %edx
    jge 1f
    addl %edx, %ecx                 # the run passes the limit: its first pixels only
1:  imull $0x01010101, %eax, %eax
    shrw $1, %cx
    jnc 2f
    stosb
2:  shrw $1, %cx
    jnc 3f
    stosw
3:  rep stosl
    testl %edx, %edx
    jg store
    jmp stored
store_single:
    movsb %fs:(%si), %es:(%di)
    decl %edx
    jg store
    jmp stored
store_zero:
    incw %si                        # the value; no pixel
    negl %edx
    addl SPAN_STORE_END(%bp), %edx
    jmp choose

# EDX = store_end - pixels, 0 or below: on to the row's end.
stored:
    addl SPAN_ROW_END(%bp), %edx
    subl SPAN_STORE_END(%bp), %edx
    jle done

# ---------------------------------------------------------------- fast, counting
# EDX = row_end - pixels.  Reads one group before the test.
skip:
    lodsb %fs:(%si), %al
    cmpb $0xC0, %al
    jae skip_run
    decl %edx
    jg skip
    jmp done
skip_run:
    andl $0x3F, %eax
    jz skip_zero
    incw %si                        # the value, not stored
    subl %eax, %edx
    jg skip
    jmp done
skip_zero:
    incw %si
    testl %edx, %edx
    jle done
    negl %edx
    addl SPAN_ROW_END(%bp), %edx
    jmp choose

# EDX = row_end - pixels: the row is complete.
done:
    negl %edx
    addl SPAN_ROW_END(%bp), %edx
    movw %si, %ax
    subw (%esp), %ax
    movzwl %ax, %eax
    subl %eax, %ebx                 # the readable bytes less those of the stretch
complete:
    movb $COMPLETE, %al

# AL = the RowStatus, EDX = pixels, EBX = the bytes still readable.
finish:
    popw %cx                        # the mark
    movw %di, SPAN_VIDEO(%bp)
    movl %edx, SPAN_PIXELS(%bp)
    movw SAVED_EAX(%esp), %bp       # the cursor
    movw %si, CURSOR_OFFSET(%bp)
    testl %ebx, %ebx
    jnz 1f
    movl %ebx, CURSOR_END(%bp)      # nothing readable is left
1:  movb %al, SAVED_EAX(%esp)
    popw %es
    popal
    retl

# ---------------------------------------------------------------- checked
# EDX = pixels decoded; every byte is taken from EBX before it is read.
# Pixels go one at a time: this path serves only the bytes in front of the
# end of the readable memory and the rows across a bank end.
checked:
    decl %ebx
    js cut
    lodsb %fs:(%si), %al
    movw $1, %cx
    cmpb $0xC0, %al
    jb 1f
    andw $0x3F, %ax
    movw %ax, %cx                   # the count, 0 to 63
    decl %ebx
    js cut
    lodsb %fs:(%si), %al
1:  call put_group
    cmpl SPAN_ROW_END(%bp), %edx
    jl checked
    jmp complete
cut:
    incl %ebx                       # back to 0
    movb $CUT_SHORT, %al
    jmp finish

# Stores the group of CX pixels of value AL one at a time, those below
# store_end, counting each in EDX.  When a store lands on offset FFFFh the
# decoder ends there with the rest of the group waiting in the span.
put_group:
    jcxz 3f
2:  cmpl SPAN_STORE_END(%bp), %edx
    jge 4f
    stosb
    testw %di, %di
    jz 5f
4:  incl %edx
    loop 2b
3:  ret
5:  incl %edx
    decw %cx
    movb %cl, SPAN_PENDING(%bp)
    movb %al, SPAN_VALUE(%bp)
    popw %cx                        # the return address: the call ends here
    movb $WRAPPED, %al
    jmp finish

# ---------------------------------------------------------------- raw rows
# far::copy_raw_row: copies the row's pixels from `pixels` up to store_end,
# read from the cursor's offset + `pixels`, in one forward block (an odd
# byte, an odd word, then double words); it stops early at the cursor's
# end, or where the write offset wraps.  Unless it wrapped, the cursor then
# moves on by row_end, over the rest of the row unread.
    .section .text.copy_raw_row, "ax"
    .globl _ZN7selfpic3far12copy_raw_rowERNS_10ReadCursorERNS0_13RunLengthSpanE
_ZN7selfpic3far12copy_raw_rowERNS_10ReadCursorERNS0_13RunLengthSpanE:
    pushal
    movw %dx, %bp
    movw %ax, %bx                   # the cursor, to the end
    movb $COMPLETE, %dl
    movl SPAN_STORE_END(%bp), %ecx
    movl SPAN_PIXELS(%bp), %eax
    subl %eax, %ecx                 # bytes left to copy
    jle 4f
    movzwl CURSOR_OFFSET(%bx), %esi
    addl %eax, %esi                 # where they are read (32 bits)
    movl CURSOR_END(%bx), %eax
    subl %esi, %eax                 # bytes readable from there on
    cmpl %eax, %ecx
    jle 2f
    movb $CUT_SHORT, %dl            # the cursor's end comes first
    movl %eax, %ecx
    testl %ecx, %ecx
    jle 4f                          # nothing readable
2:  movw SPAN_VIDEO(%bp), %di
    movw %di, %ax
    addw %cx, %ax                   # below 32768: the count fits the low word
    jnc 3f                          # the copy ends in front of offset FFFFh
    movw %di, %cx                   # the write offset wraps first, or with the last byte:
    negw %cx                        # the bytes up to and with offset FFFFh
    movb $WRAPPED, %dl
3:  addl %ecx, SPAN_PIXELS(%bp)
    pushw %es
    pushw %gs
    popw %es
    shrw $1, %cx
    jnc 5f
    movsb %fs:(%si), %es:(%di)
5:  shrw $1, %cx
    jnc 6f
    movsw %fs:(%si), %es:(%di)
6:  rep movsl %fs:(%si), %es:(%di)
    popw %es
    movw %di, SPAN_VIDEO(%bp)
4:  cmpb $WRAPPED, %dl
    je 7f
    movw SPAN_ROW_END(%bp), %ax
    addw %ax, CURSOR_OFFSET(%bx)
    jnc 7f
    movl $0, CURSOR_END(%bx)        # past the segment's end nothing is readable
7:  movb %dl, SAVED_EAX_RAW(%esp)
    popal
    retl

    .section .note.GNU-stack, "", @progbits
