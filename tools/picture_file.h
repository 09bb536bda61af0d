// Writing self-displaying picture files on the host, as the outside
// creating tool does: the program image with the picture's header fields
// and palette written in, the rows appended, the MZ header's size fields set.
// Used by the tests, by mkpicture and for the built-in sample.
#pragma once
#include <stdint.h>

#include <array>
#include <string>
#include <vector>

namespace selfpic::tools {

// Image offset at which the rows begin, and the size of the program image
// that the DOS build writes (code, data and the zero stack).
constexpr uint32_t ROWS_OFFSET = 0x2960;

struct Picture {
    int16_t width = 0;
    int16_t height = 0;
    int16_t bytes_per_row = 0;
    int16_t bits_per_pixel = 8;
    uint16_t encoding = 2;              // 2: run-length rows, else raw
    std::array<uint8_t, 768> palette{};  // 256 x (red, green, blue), 0-255
    std::vector<uint8_t> rows;           // the rows exactly as stored
};

// The program image as the DOS build wrote it (ROWS_OFFSET bytes).
// Returns an empty vector when the file cannot be read or has another size.
std::vector<uint8_t> read_program_image(const std::string& path);
// A program image of zeros with the fixed header words, for host runs that
// do not execute the image's code.
std::vector<uint8_t> blank_program_image();

// The complete file: MZ header, image with header fields and palette, rows.
std::vector<uint8_t> make_picture_file(const std::vector<uint8_t>& program_image,
                                       const Picture& picture);
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_file(const std::string& path);

// Run-length coding of one row or plane: runs of 2 to 63 equal bytes and
// every byte of C0h or more become a count byte (C0h + count) and the
// value; other bytes stand alone.
std::vector<uint8_t> encode_run_length(const uint8_t* bytes, size_t count);

// The stored rows of a picture given one colour index per pixel (width *
// height indices, row by row): packed to 1 bit, split into bit planes for
// 2 to 4 bits, one byte per pixel above 4; `bytes_per_row` is used for 1
// bit and above 4 bits per pixel (at least the pixel bytes); run-length
// coded when encoding is 2.
std::vector<uint8_t> encode_rows(const std::vector<uint8_t>& pixels, int width, int height,
                                 int bits_per_pixel, int bytes_per_row, uint16_t encoding);

// A complete picture from colour indices: fills width, height,
// bytes_per_row (width for 8 bits, (width + 7) / 8 for 1 bit), the rows.
Picture make_picture(const std::vector<uint8_t>& pixels, int width, int height,
                     int bits_per_pixel, uint16_t encoding,
                     const std::array<uint8_t, 768>& palette);

// The built-in sample: 8 bits per pixel, run-length rows, at most 320x200,
// whose colours and shapes show at a glance whether palette, clipping and
// rows are right.  `pixels` receives its colour indices when not null.
Picture sample_picture(std::vector<uint8_t>* pixels = nullptr);

}  // namespace selfpic::tools
