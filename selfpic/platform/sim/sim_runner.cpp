#include "selfpic/platform/sim/sim_runner.h"

#include <string.h>

#include "selfpic/phases.h"
#include "selfpic/picture/picture.h"

namespace selfpic::sim {

bool prepare(pcsim::Machine& machine, const std::vector<uint8_t>& file, const std::string& tail) {
    state = State{};
    memset(&picture_header, 0, sizeof picture_header);
    memset(&palette, 0, sizeof palette);
    if (!machine.load_executable(file, tail)) return false;
    // The header and palette as the program finds them in its own image.
    const uint32_t start = machine.image_start();
    const uint32_t size = machine.image_end() - start;
    const uint8_t* image = machine.ram() + start;
    auto copy = [&](void* to, uint32_t at, uint32_t n) {
        if (at < size) memcpy(to, image + at, size - at < n ? size - at : n);
    };
    copy(&picture_header, IMAGE_HEADER_OFFSET, sizeof picture_header);
    copy(&palette, IMAGE_PALETTE_OFFSET, sizeof palette);
    bind(machine);
    return true;
}

RunResult run_picture_file(pcsim::Machine& machine, const std::vector<uint8_t>& file,
                           const std::string& tail, unsigned tick_period_us) {
    RunResult result;
    if (!prepare(machine, file, tail)) {
        result.fault = "not a loadable MZ executable";
        return result;
    }
    result.exit_code = machine.run([] { stub_main(); }, tick_period_us);
    result.fault = machine.fault();
    return result;
}

}  // namespace selfpic::sim
