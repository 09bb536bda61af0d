// The run from start to exit: place the rows, read the options, choose the
// display, set its mode, draw the picture, fade, wait, restore, exit.
#include "selfpic/phases.h"
#include "selfpic/picture/picture.h"
#include "selfpic/picture/rows.h"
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

    // The read position lives in registers while the rows are drawn and is
    // recorded in read_position at every row.
    uint16_t segment = platform::program_segment();
    uint16_t offset = picture_header.data_start;
    // The rows drawn: the smaller of the height (unsigned) and the screen's
    // rows.
    const int16_t screen_rows = int16_t(state.screen.rows);
    uint16_t rows = screen_rows > 0 ? uint16_t(screen_rows) : 0;
    if (uint16_t(picture_header.height) < rows) rows = uint16_t(picture_header.height);
    // The bytes of the image from the read position on.
    const uint32_t image_end = platform::linear(platform::readable_end());
    const uint32_t first = platform::linear(FarAddress{offset, segment});
    uint32_t left = first < image_end ? image_end - first : 0;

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
    src.read_position = FarAddress{offset, segment};
    // Every row (plane) has the same limits and the same row primitive; a
    // complete row leaves no pending pixels.  The loop does what write_row
    // and write_banked_row do, with the primitive chosen and the span set up
    // once for all rows rather than per row.
    const far::RowPrimitive write = run_length ? far::decode_run_length : far::copy_raw_row;
    far::RunLengthSpan span = row_span(0);
    ReadCursor cursor;
    state.current_row = 0;
    for (uint16_t row = 0; row < rows && left != 0; state.current_row = ++row) {
        const uint32_t end = offset + left;
        cursor.offset = offset;
        cursor.end = end < 0x10000 ? end : 0x10000;
        far::set_source_segment(segment);

        far::RowStatus status;
        if (banked || !planar) {
            // One pass.  Banked rows map the row's bank first; a row with
            // the straddle flag maps the next bank where its write offset
            // wraps.
            bool step_banks = false;
            if (banked) {
                const BankedRowEntry entry = state.row_table.banked[row];
                select_bank(entry.bank);
                span.video = entry.offset;
                step_banks = entry.straddle != 0;
            } else {
                span.video = state.row_table.offset[row];
            }
            span.pixels = 0;
            while ((status = write(cursor, span)) == far::ROW_WRAPPED)
                if (step_banks) select_bank(state.bank.current_bank + 1);
        } else {
            // Each plane from the row's offset, read on where the plane
            // before it stopped.
            const uint16_t row_offset = state.row_table.offset[row];
            uint8_t mask = 1;
            do {
                set_map_mask(mask);
                span.pixels = 0;
                span.video = row_offset;
                while ((status = write(cursor, span)) == far::ROW_WRAPPED) {
                }
                mask <<= 1;
            } while (status == far::ROW_COMPLETE && mask <= last_mask);
            set_map_mask(0x0F);
        }
        // A run-length row takes the bytes its groups took, all planes
        // together (16 bits, as the cursor's offset wraps).
        if (run_length) src.bytes_consumed = uint16_t(cursor.offset - offset);
        if (status != far::ROW_COMPLETE) break;

        // Renormalise to an offset below 16, then move on by the row's
        // bytes; an offset that passes FFFFh carries into the segment.
        const uint16_t step = src.bytes_consumed;
        left = step < left ? left - step : 0;
        segment += offset >> 4;
        offset &= 15;
        offset += step;
        if (offset < step) segment += 0x1000;
        src.read_position = FarAddress{offset, segment};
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
