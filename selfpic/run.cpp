// The run from start to exit: place the rows, read the options, choose the
// display, set its mode, draw the picture, fade, wait, restore, exit.
#include "selfpic/phases.h"
#include "selfpic/picture/picture.h"
#include "selfpic/platform/farptr.h"

namespace selfpic {

// The rows begin at the first paragraph at or behind the program's code and
// data plus its stack.
constexpr uint16_t DATA_START = (IMAGE_PROGRAM_END + STACK_SIZE + 15) & 0xFFF0;
static_assert(DATA_START == 0x2960, "the rows begin at 2960h");

static const char NO_GRAPHICS_CARD[] = "No graphics card available\r\n$";
static const char INAPPROPRIATE_CARD[] = "Inappropriate video card.\r\n$";

// One pass over the rows, top to bottom, straight into video memory.  The
// drawing stops at the first row whose data runs into the end of the loaded
// image (a file cut short), or that would start behind it.
static void draw_picture() {
    RowSource& src = state.source;
    const int16_t bits = picture_header.bits_per_pixel;
    const bool run_length = picture_header.encoding == ENCODING_RUN_LENGTH;
    const bool banked = is_banked_display(state.display);
    const bool planar = !(bits == 1 || bits > 4);
    // Plane masks run 1, 2, 4, 8 up to the picture's last plane; 0, negative
    // and 4 bits per pixel take all four planes.
    const uint8_t last_mask = bits == 2 ? 2 : bits == 3 ? 4 : 8;
    const uint32_t image_end = platform::linear(platform::readable_end());

    uint16_t row_count = uint16_t(picture_header.height);
    src.read_position.segment = platform::program_segment();
    src.read_position.offset = picture_header.data_start;
    state.current_row = 0;

    int16_t length = picture_header.bytes_per_row;
    uint16_t consumed = uint16_t(length);
    if (planar) {
        length = int16_t(uint16_t(picture_header.width + 7) / 8);
        consumed = uint16_t(length * bits);
    }
    src.source_bytes_per_row = length;
    src.bytes_consumed = consumed;
    const int16_t screen_bytes = int16_t(state.screen.bytes_per_row);
    src.clip = length < screen_bytes ? length : screen_bytes;

    far::set_video_segment(state.screen.video_segment);
    for (; int16_t(state.current_row) < int16_t(state.screen.rows) && row_count != 0;
         ++state.current_row, --row_count) {
        const uint32_t position = platform::linear(src.read_position);
        if (position >= image_end) break;
        uint32_t end = src.read_position.offset + (image_end - position);
        if (end > 0x10000) end = 0x10000;
        ReadCursor cursor = {src.read_position.offset, end};
        far::set_source_segment(src.read_position.segment);
        if (run_length) src.bytes_consumed = 0;

        bool complete;
        if (banked) {
            complete = write_banked_row(state.row_table.banked[state.current_row], cursor);
        } else {
            const uint16_t offset = state.row_table.offset[state.current_row];
            if (!planar) {
                complete = write_row(cursor, offset);
            } else {
                uint8_t mask = 1;
                do {
                    set_map_mask(mask);
                    complete = write_row(cursor, offset);
                    mask <<= 1;
                } while (complete && mask <= last_mask);
                set_map_mask(0x0F);
            }
        }
        if (!complete) break;

        // Renormalise to an offset below 16, then move on by the row's
        // bytes; an offset that passes FFFFh carries into the segment.
        uint16_t offset = src.read_position.offset;
        src.read_position.segment += offset >> 4;
        offset &= 15;
        uint16_t next = offset + src.bytes_consumed;
        if (next < offset) src.read_position.segment += 0x1000;
        src.read_position.offset = next;
    }
}

void stub_main() {
    picture_header.data_start = DATA_START;
    parse_command_line();
    const int16_t bits = picture_header.bits_per_pixel;
    if (state.display == DISPLAY_NONE) {
        detect_adapter();
        if (state.display == DISPLAY_NONE) {
            platform::print_text(NO_GRAPHICS_CARD);
            print_help_text();
            platform::exit_program(1);
        }
        if (bits > 4 && (picture_header.width > 320 || picture_header.height > 200))
            state.display = probe_svga_chipset();
    }
    if (!set_display_mode(state.display)) {
        platform::print_text(INAPPROPRIATE_CARD);
        platform::exit_program(2);
    }
    draw_picture();

    const DisplayType d = state.display;
    const bool fading = state.options.fade_enabled && d != DISPLAY_CGA && d != DISPLAY_EGA &&
                        d != DISPLAY_HERCULES && bits != 1;
    if (fading) fade_in();
    const uint16_t wait = state.options.wait_time;
    if (wait == 0xFFFF)
        state.exit_code = platform::read_key();
    else if (wait != 0)
        wait_seconds();
    if (fading) fade_out();
    restore_text_mode();
    platform::exit_program(state.exit_code);
}

}  // namespace selfpic
