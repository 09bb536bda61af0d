// selfpic-sim: runs a self-displaying picture file on the simulated PC and
// writes the screen that the program showed as a PNG.
//
//   selfpic-sim FILE [--adapter NAME] [--tail "TEXT"] [--key C ...]
//               [--png OUT.png] [--tick-us N]
//
// The keys (a character, or a number such as 0x1B) wait in the keyboard
// buffer from the start; without --key one 'x' waits, so that the default
// wait for a key ends.  The screen is taken when the program first reads or
// checks a key, or at its exit when it never does.
#include <stdio.h>
#include <stdlib.h>

#include <exception>
#include <string>
#include <vector>

#include "pcsim/machine.h"
#include "selfpic/platform/sim/sim_runner.h"
#include "tools/picture_file.h"

static int usage() {
    fprintf(stderr,
            "usage: selfpic-sim FILE [--adapter NAME] [--tail TEXT] [--key C ...] "
            "[--png OUT.png] [--tick-us N]\n");
    return 2;
}

int main(int argc, char** argv) {
    std::string file, adapter = "vga", tail, png;
    std::vector<uint8_t> keys;
    bool keys_given = false;
    unsigned tick_us = 200;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "--adapter" && has_value) adapter = argv[++i];
        else if (a == "--tail" && has_value) tail = argv[++i];
        else if (a == "--png" && has_value) png = argv[++i];
        else if (a == "--tick-us" && has_value) tick_us = unsigned(strtoul(argv[++i], nullptr, 0));
        else if (a == "--key" && has_value) {
            std::string k = argv[++i];
            keys.push_back(k.size() == 1 ? uint8_t(k[0]) : uint8_t(strtoul(k.c_str(), nullptr, 0)));
            keys_given = true;
        } else if (file.empty() && a.compare(0, 2, "--") != 0) file = a;
        else return usage();
    }
    if (file.empty()) return usage();
    std::vector<uint8_t> bytes = selfpic::tools::read_file(file);
    if (bytes.empty()) {
        fprintf(stderr, "selfpic-sim: cannot read %s\n", file.c_str());
        return 1;
    }
    auto machine = pcsim::make_machine(adapter);
    if (!machine) {
        fprintf(stderr, "selfpic-sim: no adapter named %s\n", adapter.c_str());
        return 1;
    }
    if (!keys_given) keys.push_back('x');
    for (uint8_t k : keys) machine->push_key(pcsim::Key{k, 0});

    pcsim::Image screen;
    machine->set_key_hook([&] {
        if (screen.width == 0) screen = machine->adapter()->render();
    });
    selfpic::sim::RunResult r;
    try {
        r = selfpic::sim::run_picture_file(*machine, bytes, tail, tick_us);
    } catch (const std::exception& e) {
        fprintf(stderr, "selfpic-sim: the run failed: %s\n", e.what());
        return 1;
    }
    if (screen.width == 0) screen = machine->adapter()->render();

    printf("exit code: %d\n", r.exit_code);
    if (!r.fault.empty()) printf("fault: %s\n", r.fault.c_str());
    fputs(machine->console().c_str(), stdout);
    if (!png.empty() && !pcsim::write_png(screen, png)) {
        fprintf(stderr, "selfpic-sim: cannot write %s\n", png.c_str());
        return 1;
    }
    return r.fault.empty() ? 0 : 1;
}
