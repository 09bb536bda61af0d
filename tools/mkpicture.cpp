// mkpicture: writes a self-displaying picture file from the program image.
//
//   mkpicture --image selfpic.bin --sample -o OUT.EXE
//   mkpicture --image selfpic.bin --width W --height H --bpp B [--raw]
//             --pixels PIXELS.bin [--palette PAL.bin] -o OUT.EXE
//
// PIXELS.bin holds one colour index per pixel, row by row (W x H bytes);
// PAL.bin 768 bytes of 8-bit red, green, blue (default: the sample's
// palette).  Rows are run-length coded unless --raw is given.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tools/picture_file.h"

using namespace selfpic::tools;

namespace {

int usage() {
    fprintf(stderr,
            "usage: mkpicture --image selfpic.bin --sample -o OUT.EXE\n"
            "       mkpicture --image selfpic.bin --width W --height H --bpp B [--raw]\n"
            "                 --pixels PIXELS.bin [--palette PAL.bin] -o OUT.EXE\n");
    return 2;
}

bool parse_number(const char* text, long low, long high, int* out) {
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string image_path, pixels_path, palette_path, out_path;
    bool sample = false, raw = false;
    int width = -1, height = -1, bpp = -1;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--sample") sample = true;
        else if (arg == "--raw") raw = true;
        else if (!has_value) return usage();
        else if (arg == "--image") image_path = argv[++i];
        else if (arg == "--pixels") pixels_path = argv[++i];
        else if (arg == "--palette") palette_path = argv[++i];
        else if (arg == "-o") out_path = argv[++i];
        else if (arg == "--width") { if (!parse_number(argv[++i], 1, 32767, &width)) return usage(); }
        else if (arg == "--height") { if (!parse_number(argv[++i], 1, 32767, &height)) return usage(); }
        else if (arg == "--bpp") { if (!parse_number(argv[++i], 1, 8, &bpp)) return usage(); }
        else return usage();
    }
    if (image_path.empty() || out_path.empty()) return usage();

    const std::vector<uint8_t> image = read_program_image(image_path);
    if (image.empty()) {
        fprintf(stderr, "mkpicture: %s: not a program image of %u bytes\n", image_path.c_str(),
                static_cast<unsigned>(ROWS_OFFSET));
        return 1;
    }

    Picture picture;
    if (sample) {
        if (!pixels_path.empty() || width > 0 || height > 0 || bpp > 0 || raw) return usage();
        picture = sample_picture();
    } else {
        if (pixels_path.empty() || width < 0 || height < 0 || bpp < 0) return usage();
        const std::vector<uint8_t> pixels = read_file(pixels_path);
        const size_t expected = static_cast<size_t>(width) * static_cast<size_t>(height);
        if (pixels.size() != expected) {
            fprintf(stderr, "mkpicture: %s: %zu bytes, expected %zu (width x height)\n",
                    pixels_path.c_str(), pixels.size(), expected);
            return 1;
        }
        std::array<uint8_t, 768> palette = sample_picture().palette;
        if (!palette_path.empty()) {
            const std::vector<uint8_t> bytes = read_file(palette_path);
            if (bytes.size() != palette.size()) {
                fprintf(stderr, "mkpicture: %s: %zu bytes, expected 768\n", palette_path.c_str(),
                        bytes.size());
                return 1;
            }
            memcpy(palette.data(), bytes.data(), palette.size());
        }
        for (uint8_t p : pixels)
            if (bpp < 8 && (p >> bpp) != 0) {
                fprintf(stderr, "mkpicture: colour index %u does not fit %d bits per pixel\n", p, bpp);
                return 1;
            }
        picture = make_picture(pixels, width, height, bpp, raw ? 0 : 2, palette);
    }

    const std::vector<uint8_t> file = make_picture_file(image, picture);
    if (file.empty()) {
        fprintf(stderr, "mkpicture: the picture is too large for an MZ file\n");
        return 1;
    }
    if (!write_file(out_path, file)) {
        fprintf(stderr, "mkpicture: cannot write %s\n", out_path.c_str());
        return 1;
    }
    return 0;
}
