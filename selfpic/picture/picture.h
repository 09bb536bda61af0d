// The picture as the self-displaying picture file carries it: the header at
// image offset 03h, the palette at 36h, the rows from data_start on.
#pragma once
#include <stdint.h>

namespace selfpic {

// Image offsets of the fixed layout.
constexpr uint16_t IMAGE_HEADER_OFFSET = 0x0003;
constexpr uint16_t IMAGE_PALETTE_OFFSET = 0x0036;
// End of the program's code, texts, tables and variables; the stack
// follows.  The linker script places the stack here and fails the build
// when the program runs past it.
constexpr uint16_t IMAGE_PROGRAM_END = 0x2760;
constexpr uint16_t STACK_SIZE = 0x0200;
// The MZ header in front of the load image.
constexpr uint16_t MZ_HEADER_SIZE = 0x0200;

constexpr uint16_t ENCODING_RUN_LENGTH = 2;

struct __attribute__((packed)) PictureHeader {
    uint16_t fixed_words[3];  // A7CEh, 0001h, 0005h; nothing reads them
    uint16_t data_start;      // image offset of the rows, set at start-up
    int16_t width;
    int16_t height;
    int16_t bytes_per_row;    // 1 bit and more than 4 bits per pixel
    int16_t bits_per_pixel;
    uint16_t encoding;        // ENCODING_RUN_LENGTH or raw
    uint16_t reserved[4];
    char creator_text[25];
};
static_assert(sizeof(PictureHeader) == 51, "PictureHeader is 51 bytes");

// 256 entries of red, green, blue, 8 bits each.
struct Palette {
    uint8_t rgb[768];
};

// The picture's header and palette inside the program image.  On DOS they
// sit at their image offsets; on the host the loader fills them from the
// file before the program starts.
extern PictureHeader picture_header;
extern Palette palette;

}  // namespace selfpic
