// The adapters a machine can be built with, by name.
#include "pcsim/adapters/adapter.h"
#include "pcsim/machine.h"

namespace pcsim {
namespace {

struct AdapterModel {
    const char* name;
    std::unique_ptr<Adapter> (*make)();
};

const AdapterModel MODELS[] = {
    {"cga", [] { return make_cga(); }},
    {"ega", [] { return make_ega(); }},
    // An EGA that an earlier program left in its 640x350 graphics mode: the
    // EGA decodes A0000h only in its graphics modes, not in text mode 03h.
    {"ega-10h", [] { return make_ega(0x10); }},
    {"vga", [] { return make_vga(); }},
    {"hercules", [] { return make_hercules(); }},
    {"none", [] { return make_no_graphics(); }},
    {"paradise", [] { return make_paradise(); }},
    {"ati", [] { return make_ati(); }},
    {"trident", [] { return make_trident(); }},
    {"tseng", [] { return make_tseng(); }},
    {"oak", [] { return make_oak(); }},
    {"vesa", [] { return make_vesa(); }},
};

}  // namespace

std::unique_ptr<Machine> make_machine(const std::string& adapter) {
    for (const AdapterModel& m : MODELS)
        if (adapter == m.name) return std::make_unique<Machine>(m.make());
    return nullptr;
}

}  // namespace pcsim
