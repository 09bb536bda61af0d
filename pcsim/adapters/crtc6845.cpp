#include "pcsim/adapters/crtc6845.h"

#include <string.h>

namespace pcsim {
namespace {

// The bits each register holds, R0 to R17.
constexpr uint8_t REGISTER_BITS[Crtc6845::REGISTERS] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x1F, 0x7F, 0x7F, 0x03,
    0x1F, 0x7F, 0x1F, 0x3F, 0xFF, 0x3F, 0xFF, 0x3F, 0xFF,
};

}  // namespace

bool Crtc6845::port_in(uint16_t port, uint8_t& value) const {
    if (port == index_port_) {
        value = index_;
        return true;
    }
    if (port != index_port_ + 1) return false;
    value = index_ >= CURSOR_HIGH && index_ <= LIGHT_PEN_LOW ? regs_[index_] : 0x00;
    return true;
}

bool Crtc6845::port_out(uint16_t port, uint8_t value) {
    if (port == index_port_) {
        index_ = value & 0x1F;
        return true;
    }
    if (port != index_port_ + 1) return false;
    if (index_ < LIGHT_PEN_HIGH) regs_[index_] = value & REGISTER_BITS[index_];
    return true;
}

void Crtc6845::load(const uint8_t* values, int count) {
    for (int i = 0; i < count && i < REGISTERS; ++i) regs_[i] = values[i] & REGISTER_BITS[i];
}

int Crtc6845::displayed_columns() const {
    const int total = regs_[HORIZONTAL_TOTAL] + 1;
    return regs_[HORIZONTAL_DISPLAYED] < total ? regs_[HORIZONTAL_DISPLAYED] : total;
}

int Crtc6845::displayed_rows() const {
    const int total = regs_[VERTICAL_TOTAL] + 1;
    return regs_[VERTICAL_DISPLAYED] < total ? regs_[VERTICAL_DISPLAYED] : total;
}

uint16_t Crtc6845::memory_address(int row, int column) const {
    const unsigned start = (unsigned(regs_[START_HIGH]) << 8) | regs_[START_LOW];
    return uint16_t((start + unsigned(row) * regs_[HORIZONTAL_DISPLAYED] + unsigned(column)) & 0x3FFF);
}

Image Crtc6845::render_graphics(const uint8_t* memory, uint32_t size, uint32_t page,
                                unsigned ra_mask) const {
    Image img;
    const int columns = displayed_columns(), rows = displayed_rows(), lines = scan_lines_per_row();
    if (columns == 0 || rows == 0) return img;
    img.width = columns * 16;
    img.height = rows * lines;
    img.rgb.assign(size_t(img.width) * img.height * 3, 0);
    for (int y = 0; y < img.height; ++y) {
        const uint32_t bank = page + ((unsigned(y % lines) & ra_mask) << 13);
        for (int c = 0; c < columns; ++c) {
            const uint32_t at = bank + ((memory_address(y / lines, c) & 0xFFFu) << 1);
            for (int b = 0; b < 2; ++b) {
                const uint8_t byte = memory[(at + b) & (size - 1)];
                for (int bit = 0; bit < 8; ++bit)
                    if (byte & (0x80 >> bit))
                        memset(&img.rgb[(size_t(y) * img.width + c * 16 + b * 8 + bit) * 3], 0xFF, 3);
            }
        }
    }
    return img;
}

}  // namespace pcsim
