// The command-line scan: reads the DOS command tail in place and leaves its
// findings in the display type and the options; "/VER" and "?" print their
// texts and end the program.
#include "selfpic/phases.h"
#include "selfpic/picture/picture.h"

namespace selfpic {

// The help text is stored packed, since every byte of the program counts:
// the bytes 01h to 04h stand for the phrases of HELP_PHRASES (the seven
// blanks that begin each line, the CR LF that ends it, and two phrases that
// recur); print_help_text() unpacks it and prints it.
const char HELP_TEXT[] =
    "\1Command line display overrides:\2"
    "\1/CGA - CGA card\2"
    "\1/EGA - EGA card\2"
    "\1/VGA - VGA and\3 cards\2"
    "\1/HER - Hercules monochrome card\2"
    "\1/PAR - Paradise\3\4\2"
    "\1/OAK - Oak Technologies\3\4\2"
    "\1/ATI - ATI\3\4\2"
    "\1/TRI - Trident 8900\3\4\2"
    "\1/TNG - Tseng Labs 4000\3\4\2"
    "\1/VSA - VESA\4\2"
    "\1/VER - Displays version information\2"
    "\1/DIS - Disables return to text mode\2"
    "\1/Wnn - Wait nn seconds (00-99) and then exit\2"
    "\1/KEY - Allows /Wnn switch to be interrupted by a keypress\2"
    "\1/FAD - Fade in and out (VGA only)\2"
    "$";

// The phrases of the packed help text, each ended by a zero byte.
static const char HELP_PHRASES[] =
    "       \0"
    "\r\n\0"
    " super VGA\0"
    " 640 by 480 - 512K or better";

void print_help_text() {
    // Built in the phase storage, which nothing else needs while the help
    // can be printed (before a mode is set; the program exits right after).
    char* out = state.help_text;
    for (const char* p = HELP_TEXT;; ++p) {
        uint8_t c = uint8_t(*p);
        if (c > 4) {
            *out++ = char(c);
            if (c == '$') break;
            continue;
        }
        const char* phrase = HELP_PHRASES;
        while (--c)
            while (*phrase++) {
            }
        while (*phrase) *out++ = *phrase++;
    }
    platform::print_text(state.help_text);
}

const char VERSION_BANNER[] =
    "Palimoor self-displaying picture, version 1.5, by Quillfen\r\n"
    "Quillfen, 14 Harrow Lane, Eastbridge EB4 7QT\r\n"
    "$";

namespace {

// Every option token in one run; each test compares with its own token.
const char OPTION_TOKENS[58] = {
    '/', 'C', 'G', 'A', '/', 'E', 'G', 'A', '/', 'V', 'G', 'A', '/', 'H', 'E', 'R',
    '/', 'V', 'E', 'R', '/', 'D', 'I', 'S', '/', 'P', 'A', 'R', '/', 'A', 'T', 'I',
    '/', 'T', 'N', 'G', '/', 'T', 'R', 'I', '/', 'O', 'A', 'K', '/', 'V', 'S', 'A',
    '/', 'W', '/', 'K', 'E', 'Y', '/', 'F', 'A', 'D'};

enum Action : uint8_t {
    SET_DISPLAY,  // value: the display type
    CHOOSE_SVGA,  // value: the chipset, for pictures of more than 4 bits
    SHOW_VERSION,
    SHOW_HELP,    // "?": compared as the token's first byte alone
    DISABLE_TEXT_RESTORE,
    WAIT_DIGITS,  // "/W": two characters, then the digits
    KEY_ENDS_WAIT,
    ENABLE_FADE,
};

struct TokenTest {
    uint8_t token;  // offset in OPTION_TOKENS
    uint8_t action;
    uint16_t value;
};

// The tests in the order they are tried; the first match acts.
const TokenTest TOKEN_TESTS[16] = {
    {0, SET_DISPLAY, DISPLAY_CGA},
    {4, SET_DISPLAY, DISPLAY_EGA},
    {8, SET_DISPLAY, DISPLAY_VGA},
    {12, SET_DISPLAY, DISPLAY_HERCULES},
    {16, SHOW_VERSION, 0},
    {20, DISABLE_TEXT_RESTORE, 0},
    {24, CHOOSE_SVGA, DISPLAY_PARADISE},
    {28, CHOOSE_SVGA, DISPLAY_ATI},
    {36, CHOOSE_SVGA, DISPLAY_TRIDENT},
    {32, CHOOSE_SVGA, DISPLAY_TSENG},
    {0, SHOW_HELP, 0},
    {48, WAIT_DIGITS, 0},
    {50, KEY_ENDS_WAIT, 0},
    {40, CHOOSE_SVGA, DISPLAY_OAK},
    {54, ENABLE_FADE, 0},
    {44, CHOOSE_SVGA, DISPLAY_VESA},
};

constexpr uint8_t CR = 0x0D;
// The tail buffer runs from the length byte (PSP:80h) to PSP:FFh.
constexpr uint16_t TAIL_BUFFER_LAST = 0x7F;

// The tail byte `index` places behind the length byte.  A malformed tail
// whose length byte counts past the buffer would make the scan read behind
// PSP:FFh; such bytes read as a carriage return, which matches no token
// character and is no digit.
uint8_t tail_byte(FarAddress tail, uint16_t index) {
    if (index > TAIL_BUFFER_LAST) return CR;
    tail.offset += index;
    return platform::read_far_byte(tail);
}

uint8_t fold_case(uint8_t c) {
    return (c >= 'a' && c <= 'z') ? uint8_t(c - ('a' - 'A')) : c;
}

[[noreturn]] void show_and_exit(bool help) {
    if (help) print_help_text();
    platform::print_text(VERSION_BANNER);
    platform::exit_program(0);
}

// Runs the token tests on the four bytes of a token, case folded (folding
// leaves "?" and the digits as they are, and the token run holds only "/"
// and capitals); the first test that matches acts.
void run_token_tests(const uint8_t* t) {
    for (const TokenTest& test : TOKEN_TESTS) {
        uint8_t action = test.action;
        if (action == SHOW_HELP) {
            if (t[0] == '?') show_and_exit(true);
            continue;
        }
        if (__builtin_memcmp(t, OPTION_TOKENS + test.token, action == WAIT_DIGITS ? 2 : 4))
            continue;
        Options& options = state.options;
        switch (action) {
        case CHOOSE_SVGA:
            state.display = picture_header.bits_per_pixel > 4 ? test.value : DISPLAY_VGA;
            break;
        case SET_DISPLAY:
            state.display = test.value;
            break;
        case SHOW_VERSION:
            show_and_exit(false);
        case DISABLE_TEXT_RESTORE:
            options.text_restore_disabled = 0xFF;
            break;
        case WAIT_DIGITS: {
            // One or two digits; a byte that is no digit gives a value above 9.
            uint8_t first = uint8_t(t[2] - '0');
            uint8_t second = uint8_t(t[3] - '0');
            if (first > 9) break;
            options.wait_time = second > 9 ? first : uint16_t(first * 10 + second);
            break;
        }
        case KEY_ENDS_WAIT:
            options.key_ends_wait = 0xFFFF;
            break;
        default:  // ENABLE_FADE
            options.fade_enabled = 0xFF;
            break;
        }
        return;
    }
}

}  // namespace

void parse_command_line() {
    state.display = DISPLAY_NONE;
    FarAddress tail = platform::get_command_tail();
    int16_t remaining = platform::read_far_byte(tail);
    uint16_t index = 1;
    while (remaining > 0) {
        uint8_t c = tail_byte(tail, index);
        int16_t step = 1;
        if (c == '/' || c == '?') {
            uint8_t token[4];
            for (uint16_t i = 0; i < 4; ++i)
                token[i] = fold_case(tail_byte(tail, uint16_t(index + i)));
            run_token_tests(token);
            step = 4;
        }
        index = uint16_t(index + step);
        remaining = int16_t(remaining - step);
    }
}

}  // namespace selfpic
