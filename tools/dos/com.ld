/* A DOS .COM program: one segment, loaded at offset 100h behind the PSP,
   entered at its first byte with CS = DS = ES = SS = the PSP segment. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    psp = 0;                     /* the program segment prefix */
    .text 0x100 : {
        KEEP(*(.com_entry))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* Not in the file: the start-up code clears it. */
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    ASSERT(__bss_end <= 0xF000, "the tool must leave room for its stack")
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) *(.init_array*) }
}
