/* The load image of a self-displaying picture file.  Image offset 0 is the
   first byte behind the 512-byte MZ header.  The layout is fixed: the jump
   at 0, the picture header at 03h, the palette at 36h, code and data up to
   2760h at most, the 512-byte zero stack at 2760h; the rows that the
   picture writer appends begin at 2960h. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    .entry 0x0000 : { KEEP(*(.entry)) }
    ASSERT(SIZEOF(.entry) == 3, "the entry jump must be 3 bytes")
    .picture_header 0x0003 : SUBALIGN(1) { KEEP(*(.picture_header)) }
    ASSERT(SIZEOF(.picture_header) == 51, "the picture header must be 51 bytes")
    .palette 0x0036 : SUBALIGN(1) { KEEP(*(.palette)) }
    ASSERT(SIZEOF(.palette) == 768, "the palette must be 768 bytes")
    .text 0x0336 : {
        KEEP(*(.text.startup.entry))
        *(.text.startup .text.startup.*)
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    /* Kept, so that a constructor cannot vanish through section garbage
       collection and leave its object uninitialised unnoticed. */
    .init_array : { KEEP(*(.init_array .init_array.* .ctors .ctors.*)) }
    ASSERT(SIZEOF(.init_array) == 0, "static state must not need run-time constructors")
    /* Zero-initialised variables are part of the image too: nothing is
       allocated at run time. */
    .data : {
        *(.data .data.*)
        *(.bss .bss.*)
        *(COMMON)
        __program_end = .;
    }
    ASSERT(__program_end <= 0x2760, "code and data run into the stack at 2760h")
    .stack 0x2760 : {
        __stack_bottom = .;
        . = 0x1FF;
        BYTE(0)
        __stack_top = .;
    }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
