// The screen dumps that the DOS tool SCRDUMP writes (format in
// tools/dos/scrdump.cpp), decoded into one colour number per pixel.
#pragma once
#include <stdint.h>

#include <array>
#include <string>
#include <vector>

namespace selfpic::tools {

struct Screen {
    int mode = -1;                // BIOS video mode when the dump was taken
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // colour number per pixel, row by row
    std::vector<uint8_t> dac;     // 256 x (red, green, blue), 6-bit; empty when not dumped
    bool is_vga = false;          // planar dumps: the attribute palette was read
    std::array<uint8_t, 16> attribute_palette{};
    std::string error;            // empty when the dump decoded
};

// KIND as given to SCRDUMP: "m13", "planar", "cga", "herc", "vesa",
// "tseng", "paradise".  Planar dumps take their size from the mode (10h:
// 640x350, 12h: 640x480).
Screen decode_screen_dump(const std::string& kind, const std::vector<uint8_t>& dump);

// The colour that a 6-bit DAC value shows, as 8 bits.
inline uint8_t dac_to_8bit(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

}  // namespace selfpic::tools
