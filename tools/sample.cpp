// The built-in sample picture, 320x200 at 8 bits per pixel, laid out so
// that a glance shows whether the program got it right:
//  - a one-pixel white frame on the picture's outermost rows and columns,
//    with a differently coloured pixel in each corner (anything cut off at
//    an edge, or shifted, breaks the frame);
//  - sixteen colour bars in the sixteen standard colours (indices 0-15),
//    outlined in white;
//  - a strip of all 256 palette entries, one column each, above a strip of
//    the same entries in reverse;
//  - runs of every length 1 to 63 in alternating colours, once with colour
//    indices of C0h and more (which the run-length coding stores only as
//    runs) and once below C0h;
//  - a box with both diagonals, a checkerboard of single pixels and a patch
//    of pseudo-random pixels, which show rows that start at the wrong byte;
//  - a palette whose components are all multiples of 4, so that the 6-bit
//    DAC shows every entry exactly.
#include "tools/picture_file.h"

namespace selfpic::tools {

namespace {

constexpr int SAMPLE_WIDTH = 320;
constexpr int SAMPLE_HEIGHT = 200;

constexpr uint8_t BACKGROUND = 0;  // black
constexpr uint8_t FRAME = 15;      // white
constexpr uint8_t DIAGONAL = 14;   // yellow

std::array<uint8_t, 768> sample_palette() {
    std::array<uint8_t, 768> p{};
    // 0-15: the sixteen colours of the CGA/EGA text palette.
    static const uint8_t standard[16][3] = {
        {0, 0, 0},       {0, 0, 168},    {0, 168, 0},    {0, 168, 168},
        {168, 0, 0},     {168, 0, 168},  {168, 84, 0},   {168, 168, 168},
        {84, 84, 84},    {84, 84, 252},  {84, 252, 84},  {84, 252, 252},
        {252, 84, 84},   {252, 84, 252}, {252, 252, 84}, {252, 252, 252}};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) p[3 * i + c] = standard[i][c];
    // 16-255: a colour wheel in six sections of 40 entries (red, yellow,
    // green, cyan, blue, magenta and back), every step visible in the DAC.
    for (int i = 16; i < 256; ++i) {
        const int k = i - 16;
        const int section = k / 40;
        const int up = ((k % 40) * 63 / 39) * 4;  // 0..252, multiple of 4
        const int down = 252 - up;
        int r = 0, g = 0, b = 0;
        switch (section) {
            case 0: r = 252; g = up; break;
            case 1: r = down; g = 252; break;
            case 2: g = 252; b = up; break;
            case 3: g = down; b = 252; break;
            case 4: r = up; b = 252; break;
            default: r = 252; b = down; break;
        }
        p[3 * i] = static_cast<uint8_t>(r);
        p[3 * i + 1] = static_cast<uint8_t>(g);
        p[3 * i + 2] = static_cast<uint8_t>(b);
    }
    return p;
}

}  // namespace

Picture sample_picture(std::vector<uint8_t>* pixels_out) {
    const int w = SAMPLE_WIDTH, h = SAMPLE_HEIGHT;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h, BACKGROUND);
    auto set = [&](int x, int y, uint8_t c) {
        if (x >= 0 && x < w && y >= 0 && y < h) px[static_cast<size_t>(y) * w + x] = c;
    };
    auto fill = [&](int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, c);
    };

    // Colour bars, rows 4-35: sixteen bars of 18 pixels from x = 16, in a
    // white outline so that the black bar shows too.
    fill(15, 3, 305, 37, FRAME);
    for (int i = 0; i < 16; ++i) fill(16 + 18 * i, 4, 16 + 18 * i + 18, 36, static_cast<uint8_t>(i));

    // All 256 entries, rows 40-51 ascending and 52-59 descending, x 32-287.
    for (int i = 0; i < 256; ++i) {
        fill(32 + i, 40, 33 + i, 52, static_cast<uint8_t>(i));
        fill(32 + i, 52, 33 + i, 60, static_cast<uint8_t>(255 - i));
    }

    // Runs of every length 1..63, laid end to end across rows of 296
    // pixels (x 12-307): rows 64-70 in colours C0h and up, rows 74-80 below.
    auto runs = [&](int y0, uint8_t first_colour, int colours) {
        int x = 0, y = y0, colour = 0;
        for (int length = 1; length <= 63; ++length) {
            const uint8_t c = static_cast<uint8_t>(first_colour + colour);
            colour = (colour + 1) % colours;
            for (int n = 0; n < length; ++n) {
                set(12 + x, y, c);
                if (++x == 296) { x = 0; ++y; }
            }
        }
    };
    runs(64, 0xC0, 64);
    runs(74, 0x20, 0xA0);

    // A 64x64 box with both diagonals, x 12-75, rows 88-151.
    for (int i = 0; i < 64; ++i) {
        set(12 + i, 88, DIAGONAL);
        set(12 + i, 151, DIAGONAL);
        set(12, 88 + i, DIAGONAL);
        set(75, 88 + i, DIAGONAL);
        set(12 + i, 88 + i, DIAGONAL);
        set(75 - i, 88 + i, DIAGONAL);
    }

    // A checkerboard of single pixels C5h / 20h, x 88-151, rows 88-151.
    for (int y = 88; y < 152; ++y)
        for (int x = 88; x < 152; ++x) set(x, y, ((x + y) & 1) ? 0xC5 : 0x20);

    // Pseudo-random pixels, x 164-227, rows 88-151.
    uint32_t seed = 0x2960;
    for (int y = 88; y < 152; ++y)
        for (int x = 164; x < 228; ++x) {
            seed = seed * 1103515245u + 12345u;
            set(x, y, static_cast<uint8_t>(seed >> 16));
        }

    // Nested squares in the colour wheel, x 240-303, rows 88-151.
    for (int k = 0; k < 32; ++k) fill(240 + k, 88 + k, 304 - k, 152 - k, static_cast<uint8_t>(16 + 7 * k));

    // A stair of rows, each one pixel longer, rows 160-191: shows rows
    // that start at the wrong place.
    for (int y = 160; y < 192; ++y) fill(12, y, 12 + 9 * (y - 159), y + 1, static_cast<uint8_t>(0x40 + (y - 160)));

    // The frame last, so that nothing covers it; corners in their own colours.
    for (int x = 0; x < w; ++x) { set(x, 0, FRAME); set(x, h - 1, FRAME); }
    for (int y = 0; y < h; ++y) { set(0, y, FRAME); set(w - 1, y, FRAME); }
    set(0, 0, 12);          // top left: light red
    set(w - 1, 0, 10);      // top right: light green
    set(0, h - 1, 9);       // bottom left: light blue
    set(w - 1, h - 1, 14);  // bottom right: yellow

    Picture picture = make_picture(px, w, h, 8, 2, sample_palette());
    if (pixels_out) *pixels_out = std::move(px);
    return picture;
}

}  // namespace selfpic::tools
