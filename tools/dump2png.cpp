// dump2png KIND DUMP OUT.png: writes the screen in a SCRDUMP file as an
// RGB PNG.  256-colour and VGA 16-colour screens take their colours from
// the dumped DAC (through the attribute palette on a VGA); EGA screens,
// whose palette registers cannot be read back, the sixteen standard
// colours; one-bit screens black and white.
#include <png.h>
#include <stdio.h>

#include "tools/picture_file.h"
#include "tools/screen_dump.h"

using namespace selfpic::tools;

namespace {

const uint8_t STANDARD[16][3] = {
    {0, 0, 0},     {0, 0, 170},   {0, 170, 0},   {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85}, {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

bool write_png(const char* path, int width, int height, const std::vector<uint8_t>& rgb) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * width * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: dump2png KIND DUMP OUT.png  (KIND as given to SCRDUMP)\n");
        return 2;
    }
    const std::string kind = argv[1];
    const Screen s = decode_screen_dump(kind, read_file(argv[2]));
    if (!s.error.empty()) {
        fprintf(stderr, "dump2png: %s: %s\n", argv[2], s.error.c_str());
        return 1;
    }
    std::vector<uint8_t> rgb(s.pixels.size() * 3);
    for (size_t i = 0; i < s.pixels.size(); ++i) {
        const uint8_t p = s.pixels[i];
        uint8_t* out = &rgb[3 * i];
        if (kind == "cga" || kind == "herc") {
            out[0] = out[1] = out[2] = p ? 255 : 0;
        } else if (kind == "planar" && !s.is_vga) {
            for (int c = 0; c < 3; ++c) out[c] = STANDARD[p & 15][c];
        } else {
            const uint8_t entry = kind == "planar" ? (s.attribute_palette[p & 15] & 0x3F) : p;
            for (int c = 0; c < 3; ++c) out[c] = dac_to_8bit(s.dac[3 * entry + c]);
        }
    }
    if (!write_png(argv[3], s.width, s.height, rgb)) {
        fprintf(stderr, "dump2png: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
