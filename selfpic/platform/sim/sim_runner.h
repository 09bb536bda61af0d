// Runs the program's logic on a simulated PC: loads a self-displaying
// picture file into the machine as DOS would, gives the program its state
// at load (the picture's header and palette taken from the file), binds
// the platform operations to the machine and runs stub_main until it exits.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "pcsim/machine.h"

namespace selfpic::sim {

struct RunResult {
    int exit_code = -1;   // -1: no exit (fault or return)
    std::string fault;    // what the machine refused, empty when none
};

RunResult run_picture_file(pcsim::Machine& machine, const std::vector<uint8_t>& file,
                           const std::string& tail, unsigned tick_period_us = 200);

// Loads `file` and binds the platform layer without running stub_main, so
// a test can call one phase directly with machine.run(...).  The program's
// state is back at its load values.
bool prepare(pcsim::Machine& machine, const std::vector<uint8_t>& file,
             const std::string& tail);

// Binds the platform layer to `machine` (prepare() does it too) and maps
// the program's timer-tick entry to timer_tick_handler() there.
void bind(pcsim::Machine& machine);

}  // namespace selfpic::sim
