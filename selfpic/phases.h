// The program's operations, phase by phase, in the order of a run.
#pragma once
#include <stdint.h>

#include "selfpic/state.h"

namespace selfpic {

// Start to exit: places the rows, runs every phase, draws, exits.
[[noreturn]] void stub_main();

// Command line (options.cpp).  Ends the program itself for "/VER" and "?".
void parse_command_line();
extern const char HELP_TEXT[];  // packed: print it with print_help_text()
void print_help_text();
extern const char VERSION_BANNER[];

// Adapter detection (display/detect.cpp).
void detect_adapter();
bool probe_video_ram(uint16_t segment);
bool probe_hercules();
uint32_t read_tick_count();

// Super-VGA probe (display/svga_probe.cpp).
DisplayType probe_svga_chipset();
bool compare_rom_bytes(const char* bytes, FarAddress where, uint16_t count);
uint8_t read_indexed_register(uint8_t index, uint16_t index_port);

// Mode set-up (display/mode.cpp).
bool set_display_mode(DisplayType display);
uint16_t vesa_window_shift();
void build_banked_row_table();
void program_hercules_crtc(uint8_t mode_control, const uint8_t* crtc_values,
                           uint16_t fill_word, uint16_t fill_count);
extern const uint8_t HERCULES_GRAPHICS_CRTC[12];

// Row writers (picture/rows.cpp).  The video segment is chosen with
// far::set_video_segment and the source segment (that of read_position)
// with far::set_source_segment before the call.  Each returns false when
// the row's data ran into the cursor's end before the row was complete.
// write_row copies a raw row and hands a run-length row to decode_rle_row.
bool write_row(ReadCursor& cursor, uint16_t write_offset);
bool decode_rle_row(ReadCursor& cursor, uint16_t write_offset);
void set_map_mask(uint8_t mask);

// Banked displays (display/bank.cpp).
void select_bank(uint16_t bank);
bool write_banked_row(const BankedRowEntry& entry, ReadCursor& cursor);
// decode_rle_row, mapping the next bank at each wrap of the write offset.
bool decode_rle_row_banked(ReadCursor& cursor, uint16_t write_offset);

// Palettes and fades (display/palette.cpp).
// Reads of the input status register after which the retrace wait gives
// up.  A vertical retrace ends within one frame (at most 20 ms); even at
// 0.1 us a read, 2^20 reads last over 100 ms, and on the ISA bus (about
// 1 us a read) a second.  Only a port that never clears bit 3 reaches the
// bound: on a card without a VGA status port it reads FFh.
constexpr uint32_t RETRACE_WAIT_READS = 0x100000;
void set_16_colour_palette();
void load_dac_palette();
void fade_in();
void fade_out();

// Wait and text mode (wait.cpp).
void wait_seconds();
void timer_tick_handler();
void restore_text_mode();
extern const uint8_t HERCULES_TEXT_CRTC[12];

}  // namespace selfpic
