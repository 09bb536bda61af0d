// The timed wait, counted down by a handler at the user timer tick, and the
// return to text mode at exit.
#include "selfpic/phases.h"
#include "selfpic/platform/atomic16.h"

namespace selfpic {

// 6845 registers 00h-0Bh for the Hercules text mode: horizontal total,
// displayed, sync position, sync width, vertical total, adjust, displayed,
// sync position, interlace, maximum scan line, cursor start, cursor end.
const uint8_t HERCULES_TEXT_CRTC[12] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06,
                                        0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};

namespace {
constexpr uint8_t TIMER_TICK_VECTOR = 0x1C;
}

void wait_seconds() {
    platform::disable_interrupts();
    FarAddress saved = platform::get_interrupt_vector(TIMER_TICK_VECTOR);
    platform::enable_interrupts();
    state.saved_tick_vector = saved;

    platform::disable_interrupts();
    platform::set_interrupt_vector(TIMER_TICK_VECTOR, platform::timer_tick_entry());
    platform::enable_interrupts();

    // Set only now that the handler is in place; until then it reads 0 and
    // does nothing.  At most 99 * 18 ticks.
    atomic16::store(&state.tick_countdown,
                    uint16_t(state.options.wait_time * TICKS_PER_SECOND));
    while (atomic16::load(&state.tick_countdown) != 0) {
    }

    platform::disable_interrupts();
    platform::set_interrupt_vector(TIMER_TICK_VECTOR, state.saved_tick_vector);
    platform::enable_interrupts();
}

// Called at every timer tick while wait_seconds runs.  The earlier handler
// is not chained; a key that ends the wait stays in the keyboard buffer.
void timer_tick_handler() {
    platform::enable_interrupts();
    if (atomic16::load(&state.tick_countdown) == 0) return;
    uint8_t code;
    if (state.options.key_ends_wait && platform::check_key(&code)) {
        atomic16::store(&state.tick_countdown, 1);
        state.exit_code = code;
    }
    atomic16::decrement(&state.tick_countdown);
}

void restore_text_mode() {
    if (state.options.text_restore_disabled) return;
    uint8_t mode = 0x03;
    if (state.display == DISPLAY_HERCULES) {
        platform::port_out_byte(0x3BF, 0x00);  // graphics not allowed, page 1 off
        // Text, blinking on; fill 16 KB with blanks of attribute 07h.
        program_hercules_crtc(0x20, HERCULES_TEXT_CRTC, 0x0720, 0x2000);
        mode = 0x07;
    }
    platform::set_video_mode(mode);
}

}  // namespace selfpic
