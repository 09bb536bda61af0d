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
    RowTable row_table = {};
    BankState bank;
    uint8_t working_palette[768] = {};
    RowSource source;
    uint16_t current_row = 0;
    uint8_t exit_code = 0;
    // Set by the retrace wait when its status port never ended a retrace
    // within the read bound (a card without a VGA status port); read by
    // the same wait, which then polls no more.
    uint8_t retrace_timed_out = 0;

    // Working storage of the phases.
    uint8_t video_state_info[64] = {};    // BIOS functionality/state table
    // The VESA blocks share their storage: the controller information is
    // read only right after function 4F00h fills it, and the mode set-up
    // clears the block before function 4F01h writes the mode information.
    union {
        uint8_t vbe_controller_info[262] = {};
        uint8_t vbe_mode_info[256];
    };
    volatile uint16_t tick_countdown = 0;
    FarAddress saved_tick_vector = {0, 0};
};

extern State state;

}  // namespace selfpic
