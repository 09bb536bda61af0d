#include "pcsim/trace.h"

#include <stdio.h>

namespace pcsim {

std::string to_string(const TraceEvent& e) {
    char buf[96];
    switch (e.kind) {
    case TraceEvent::OUT8:
        snprintf(buf, sizeof buf, "out %03X %02X", e.port, e.value & 0xFF);
        break;
    case TraceEvent::OUT16:
        snprintf(buf, sizeof buf, "outw %03X %04X", e.port, e.value);
        break;
    case TraceEvent::IN8:
        snprintf(buf, sizeof buf, "in %03X %02X", e.port, e.value & 0xFF);
        break;
    case TraceEvent::SERVICE:
        snprintf(buf, sizeof buf, "int %02X ax=%04X bx=%04X cx=%04X dx=%04X", e.vector, e.ax,
                 e.bx, e.cx, e.dx);
        break;
    case TraceEvent::FARCALL:
        snprintf(buf, sizeof buf, "call %04X:%04X ax=%04X bx=%04X dx=%04X", e.segment, e.offset,
                 e.ax, e.bx, e.dx);
        break;
    case TraceEvent::CLI: return "cli";
    case TraceEvent::STI: return "sti";
    case TraceEvent::CONSOLE: return "print " + e.text;
    case TraceEvent::EXIT:
        snprintf(buf, sizeof buf, "exit %02X", e.value & 0xFF);
        break;
    default: return "?";
    }
    return buf;
}

// A prefix matches at the start of a line; one that ends in a letter must
// also end a word there, so "in" takes "in 3DA 08" but not "int 10 ...".
static bool matches(const std::string& line, const std::string& prefix) {
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    if (prefix.empty() || line.size() == prefix.size()) return true;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return !(letter(prefix.back()) && letter(line[prefix.size()]));
}

std::vector<std::string> lines(const Trace& trace, const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const TraceEvent& e : trace) {
        std::string line = to_string(e);
        bool keep = prefixes.empty();
        for (const std::string& p : prefixes) keep = keep || matches(line, p);
        if (keep) out.push_back(std::move(line));
    }
    return out;
}

}  // namespace pcsim
