// The program's static state: one block, set at load, living until exit.
// Every phase reads and writes it here; nothing is allocated.
#pragma once
#include <stdint.h>

#include "selfpic/platform/platform.h"

namespace selfpic {

using platform::FarAddress;

using DisplayType = uint16_t;
constexpr DisplayType DISPLAY_CGA = 0x0001;
constexpr DisplayType DISPLAY_EGA = 0x0003;
constexpr DisplayType DISPLAY_HERCULES = 0x0007;
constexpr DisplayType DISPLAY_VGA = 0x0009;
constexpr DisplayType DISPLAY_PARADISE = 0x005F;
constexpr DisplayType DISPLAY_ATI = 0x0062;
constexpr DisplayType DISPLAY_TRIDENT = 0x005D;
constexpr DisplayType DISPLAY_TSENG = 0x002E;
constexpr DisplayType DISPLAY_OAK = 0x0053;
constexpr DisplayType DISPLAY_VESA = 0x0101;
constexpr DisplayType DISPLAY_NONE = 0xFFFF;

// The six displays whose screen spans several 64 KB banks.
constexpr bool is_banked_display(DisplayType t) {
    return t == DISPLAY_PARADISE || t == DISPLAY_ATI || t == DISPLAY_TRIDENT ||
           t == DISPLAY_TSENG || t == DISPLAY_OAK || t == DISPLAY_VESA;
}

struct Options {
    uint8_t text_restore_disabled = 0;  // "/DIS"
    uint16_t wait_time = 0xFFFF;        // FFFFh key, 0 none, 1-99 seconds
    uint8_t fade_enabled = 0;           // "/FAD"
    uint16_t key_ends_wait = 0;         // "/KEY"
};

struct ScreenGeometry {
    uint16_t width;          // pixels
    uint16_t rows;
    uint16_t bytes_per_row;
    uint16_t video_segment;  // A000h, B000h or B800h
};

struct BankedRowEntry {
    uint16_t offset;   // of the row's first byte in the 64 KB window
    uint8_t bank;      // 64 KB unit in which the row starts
    uint8_t straddle;  // nonzero: the row may run into the next bank
};
static_assert(sizeof(BankedRowEntry) == 4, "BankedRowEntry is 4 bytes");

constexpr uint16_t ROW_TABLE_ROWS = 480;

// Unbanked modes use `offset`, banked modes `banked`.
union RowTable {
    uint16_t offset[ROW_TABLE_ROWS];
    BankedRowEntry banked[ROW_TABLE_ROWS];
};

struct BankState {
    uint16_t current_bank = 0xFFFF;  // FFFFh: none selected yet
    uint16_t vesa_window_shift = 0;
    FarAddress window_function = {0, 0};  // segment 0: none
    uint16_t ati_port = 0;                // ATI extended register port
};

// The read side of the drawing.
struct RowSource {
    FarAddress read_position = {0, 0};  // first byte of the current row
    int16_t clip = 0;                   // pixel bytes stored per row/plane
    int16_t source_bytes_per_row = 0;   // pixel bytes per row/plane
    uint16_t bytes_consumed = 0;        // bytes the current row takes
};

// Where the next row byte is read: an offset in the segment of
// read_position, and the first offset that may not be read (at most
// 10000h), which keeps every read inside the loaded image.
struct ReadCursor {
    uint16_t offset;
    uint32_t end;
};

constexpr uint16_t TICKS_PER_SECOND = 18;

struct State {
    DisplayType display = DISPLAY_NONE;
    Options options;
    ScreenGeometry screen = {0, 0, 0, 0};
    BankState bank;
    RowSource source;
    uint16_t current_row = 0;
    uint8_t exit_code = 0;
    // Set by the retrace wait when its status port never ended a retrace
    // within the read bound (a card without a VGA status port); read by
    // the same wait, which then polls no more.
    uint8_t retrace_timed_out = 0;

    // Storage by phase: one block that each phase below owns in turn, in
    // the order of the run.  Each phase uses it only after the phase
    // before it is done with it, so no member carries anything from one
    // phase into the next; all zero at load.
    //   help text: print_help_text builds the text here and prints it
    //     (only before a mode is set, and the program exits right after).
    //   detection: video_state_info, written by the BIOS state call and
    //     read by nobody.
    //   probe: vbe_controller_info, cleared by the probe (so the BIOS finds
    //     it all zero, as at load) and written by function 4F00h; the probe
    //     reads VideoModePtr and walks the mode list at once, before
    //     anything else writes the block, since a VBE 2.0 BIOS may put the
    //     list inside it.
    //   mode set-up: vbe_controller_info again (4F00h; nothing read), then
    //     vbe_mode_info: cleared, written by 4F01h, its fields copied out
    //     by the set-up; then row_table: cleared on the VESA path (rows
    //     beyond YResolution stay zero), filled by the set-up.
    //   drawing: row_table, read by the drawing loop.
    //   fades: working_palette, recomputed from the palette by each fade
    //     step before the step writes it to the DAC.  The mode set-up's
    //     black loads for a fade-in read nothing here.
    union {
        RowTable row_table = {};
        char help_text[sizeof(RowTable)];
        uint8_t working_palette[768];
        uint8_t vbe_controller_info[512];  // a VBE 2.0+ BIOS may write all 512
        uint8_t vbe_mode_info[256];
        uint8_t video_state_info[64];
    };
    volatile uint16_t tick_countdown = 0;
    FarAddress saved_tick_vector = {0, 0};
};

static_assert(sizeof(RowTable) >= 768 && sizeof(RowTable) >= 512,
              "the row table's storage holds the working palette and the VESA blocks");

extern State state;

}  // namespace selfpic
