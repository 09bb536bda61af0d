#include "tools/picture_file.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace selfpic::tools {

namespace {

constexpr uint32_t MZ_HEADER_BYTES = 0x200;

// Image offsets of the picture header fields the writer fills in.
constexpr uint32_t JUMP_OFFSET = 0x00;
constexpr uint32_t FIXED_WORDS_OFFSET = 0x03;
constexpr uint32_t DATA_START_OFFSET = 0x09;
constexpr uint32_t WIDTH_OFFSET = 0x0B;
constexpr uint32_t HEIGHT_OFFSET = 0x0D;
constexpr uint32_t BYTES_PER_ROW_OFFSET = 0x0F;
constexpr uint32_t BITS_PER_PIXEL_OFFSET = 0x11;
constexpr uint32_t ENCODING_OFFSET = 0x13;
constexpr uint32_t CREATOR_TEXT_OFFSET = 0x1D;
constexpr uint32_t PALETTE_OFFSET = 0x36;
constexpr uint32_t CODE_OFFSET = 0x336;  // first byte behind the palette

void put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::vector<uint8_t> read_program_image(const std::string& path) {
    std::vector<uint8_t> image = read_file(path);
    if (image.size() != ROWS_OFFSET) return {};
    return image;
}

std::vector<uint8_t> blank_program_image() {
    std::vector<uint8_t> image(ROWS_OFFSET, 0);
    // jmp near to the first byte behind the palette
    image[JUMP_OFFSET] = 0xE9;
    put16(image, JUMP_OFFSET + 1, static_cast<uint16_t>(CODE_OFFSET - 3));
    put16(image, FIXED_WORDS_OFFSET, 0xA7CE);
    put16(image, FIXED_WORDS_OFFSET + 2, 0x0001);
    put16(image, FIXED_WORDS_OFFSET + 4, 0x0005);
    put16(image, DATA_START_OFFSET, 0x295F);
    put16(image, BITS_PER_PIXEL_OFFSET, 8);
    put16(image, ENCODING_OFFSET, 2);
    static const char creator[] = "PLM/Windows 1.1j";
    memcpy(&image[CREATOR_TEXT_OFFSET], creator, sizeof creator - 1);
    return image;
}

std::vector<uint8_t> make_picture_file(const std::vector<uint8_t>& program_image,
                                       const Picture& picture) {
    if (program_image.size() != ROWS_OFFSET) return {};
    const size_t size = MZ_HEADER_BYTES + ROWS_OFFSET + picture.rows.size();
    // e_cp counts 512-byte pages in 16 bits.
    if ((size + 511) / 512 > 0xFFFF) return {};

    std::vector<uint8_t> file(MZ_HEADER_BYTES, 0);
    file[0] = 'M';
    file[1] = 'Z';
    put16(file, 0x02, static_cast<uint16_t>(size & 0xFFFF));  // e_cblp: low 16 bits
    put16(file, 0x04, static_cast<uint16_t>((size + 511) / 512));  // e_cp
    put16(file, 0x06, 0);       // e_crlc
    put16(file, 0x08, 32);      // e_cparhdr
    put16(file, 0x0A, 0);       // e_minalloc
    put16(file, 0x0C, 0xFFFF);  // e_maxalloc
    put16(file, 0x0E, 0x0276);  // e_ss
    put16(file, 0x10, 0x0200);  // e_sp
    put16(file, 0x12, 0);       // e_csum
    put16(file, 0x14, 0);       // e_ip
    put16(file, 0x16, 0);       // e_cs
    put16(file, 0x18, 0x22);    // e_lfarlc
    put16(file, 0x1A, 0);       // e_ovno
    static const uint8_t fixed[6] = {0x01, 0x00, 0xFB, 0x20, 0x72, 0x6A};
    memcpy(&file[0x1C], fixed, sizeof fixed);

    std::vector<uint8_t> image = program_image;
    put16(image, WIDTH_OFFSET, static_cast<uint16_t>(picture.width));
    put16(image, HEIGHT_OFFSET, static_cast<uint16_t>(picture.height));
    put16(image, BYTES_PER_ROW_OFFSET, static_cast<uint16_t>(picture.bytes_per_row));
    put16(image, BITS_PER_PIXEL_OFFSET, static_cast<uint16_t>(picture.bits_per_pixel));
    put16(image, ENCODING_OFFSET, picture.encoding);
    memcpy(&image[PALETTE_OFFSET], picture.palette.data(), picture.palette.size());

    file.reserve(size);
    file.insert(file.end(), image.begin(), image.end());
    file.insert(file.end(), picture.rows.begin(), picture.rows.end());
    return file;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (fclose(f) != 0) ok = false;
    return ok;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

std::vector<uint8_t> encode_run_length(const uint8_t* bytes, size_t count) {
    std::vector<uint8_t> out;
    out.reserve(count + count / 4);
    size_t i = 0;
    while (i < count) {
        const uint8_t value = bytes[i];
        size_t run = 1;
        while (i + run < count && run < 63 && bytes[i + run] == value) ++run;
        if (run == 1 && value < 0xC0) {
            out.push_back(value);
        } else {
            out.push_back(static_cast<uint8_t>(0xC0 + run));
            out.push_back(value);
        }
        i += run;
    }
    return out;
}

std::vector<uint8_t> encode_rows(const std::vector<uint8_t>& pixels, int width, int height,
                                 int bits_per_pixel, int bytes_per_row, uint16_t encoding) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0) return out;
    const size_t w = static_cast<size_t>(width);
    auto pixel = [&](int y, size_t x) -> uint8_t {
        const size_t at = static_cast<size_t>(y) * w + x;
        return at < pixels.size() ? pixels[at] : 0;
    };
    auto emit = [&](const std::vector<uint8_t>& bytes) {
        if (encoding == 2) {
            const std::vector<uint8_t> coded = encode_run_length(bytes.data(), bytes.size());
            out.insert(out.end(), coded.begin(), coded.end());
        } else {
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    };
    const size_t packed = (w + 7) / 8;

    for (int y = 0; y < height; ++y) {
        if (bits_per_pixel == 1) {
            std::vector<uint8_t> row(std::max(packed, static_cast<size_t>(std::max(bytes_per_row, 0))), 0);
            for (size_t x = 0; x < w; ++x)
                if (pixel(y, x) & 1) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            emit(row);
        } else if (bits_per_pixel >= 2 && bits_per_pixel <= 4) {
            for (int plane = 0; plane < bits_per_pixel; ++plane) {
                std::vector<uint8_t> row(packed, 0);
                for (size_t x = 0; x < w; ++x)
                    if ((pixel(y, x) >> plane) & 1) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                emit(row);
            }
        } else {
            std::vector<uint8_t> row(std::max(w, static_cast<size_t>(std::max(bytes_per_row, 0))), 0);
            for (size_t x = 0; x < w; ++x) row[x] = pixel(y, x);
            emit(row);
        }
    }
    return out;
}

Picture make_picture(const std::vector<uint8_t>& pixels, int width, int height,
                     int bits_per_pixel, uint16_t encoding,
                     const std::array<uint8_t, 768>& palette) {
    Picture picture;
    picture.width = static_cast<int16_t>(width);
    picture.height = static_cast<int16_t>(height);
    picture.bits_per_pixel = static_cast<int16_t>(bits_per_pixel);
    // Bit-packed rows (1 bit) and planes (2 to 4 bits) take (width + 7) / 8
    // bytes; one byte per pixel above that.
    picture.bytes_per_row = static_cast<int16_t>(bits_per_pixel <= 4 ? (width + 7) / 8 : width);
    picture.encoding = encoding;
    picture.palette = palette;
    picture.rows = encode_rows(pixels, width, height, bits_per_pixel, picture.bytes_per_row, encoding);
    return picture;
}

}  // namespace selfpic::tools
