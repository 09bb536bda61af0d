#include "tools/screen_dump.h"

namespace selfpic::tools {

namespace {

constexpr size_t PLANE = 0x10000;
constexpr size_t DAC = 768;

bool take(Screen& s, const std::vector<uint8_t>& dump, size_t expected) {
    if (dump.size() == expected) return true;
    s.error = "the dump holds " + std::to_string(dump.size()) + " bytes, not " + std::to_string(expected);
    return false;
}

// One bit per pixel, bit 7 leftmost, rows at `row_offset(y)`.
template <typename RowOffset>
void one_bit(Screen& s, const uint8_t* memory, int width, int height, RowOffset row_offset) {
    s.width = width;
    s.height = height;
    s.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.pixels[static_cast<size_t>(y) * width + x] =
                (memory[row_offset(y) + x / 8] >> (7 - x % 8)) & 1;
}

}  // namespace

Screen decode_screen_dump(const std::string& kind, const std::vector<uint8_t>& dump) {
    Screen s;
    if (dump.empty()) {
        s.error = "no screen dump";
        return s;
    }
    s.mode = dump[0];
    const uint8_t* body = dump.data() + 1;

    if (kind == "m13") {
        if (!take(s, dump, 1 + 64000 + DAC)) return s;
        s.width = 320;
        s.height = 200;
        s.pixels.assign(body, body + 64000);
        s.dac.assign(body + 64000, body + 64000 + DAC);
    } else if (kind == "vesa" || kind == "tseng" || kind == "paradise") {
        if (!take(s, dump, 1 + 640 * 480 + DAC)) return s;
        s.width = 640;
        s.height = 480;
        s.pixels.assign(body, body + 640 * 480);
        s.dac.assign(body + 640 * 480, body + 640 * 480 + DAC);
    } else if (kind == "planar") {
        if (!take(s, dump, 1 + 4 * PLANE + DAC + 1 + 16)) return s;
        if (s.mode == 0x12) {
            s.width = 640;
            s.height = 480;
        } else if (s.mode == 0x10) {
            s.width = 640;
            s.height = 350;
        } else {
            s.error = "a planar dump of mode " + std::to_string(s.mode);
            return s;
        }
        const size_t bytes_per_row = 80;
        s.pixels.assign(static_cast<size_t>(s.width) * s.height, 0);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const size_t at = y * bytes_per_row + x / 8;
                uint8_t colour = 0;
                for (int plane = 0; plane < 4; ++plane)
                    colour |= static_cast<uint8_t>(((body[plane * PLANE + at] >> (7 - x % 8)) & 1) << plane);
                s.pixels[static_cast<size_t>(y) * s.width + x] = colour;
            }
        const uint8_t* tail = body + 4 * PLANE;
        s.dac.assign(tail, tail + DAC);
        s.is_vga = tail[DAC] != 0;
        for (int i = 0; i < 16; ++i) s.attribute_palette[i] = tail[DAC + 1 + i];
    } else if (kind == "cga") {
        if (!take(s, dump, 1 + 0x4000)) return s;
        one_bit(s, body, 640, 200, [](int y) { return (y >> 1) * 80 + (y & 1) * 0x2000; });
    } else if (kind == "herc") {
        if (!take(s, dump, 1 + 0x8000)) return s;
        one_bit(s, body, 720, 348, [](int y) { return (y >> 2) * 90 + (y & 3) * 0x2000; });
    } else {
        s.error = "unknown dump kind " + kind;
    }
    return s;
}

}  // namespace selfpic::tools
