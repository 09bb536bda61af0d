#include "dosbox/harness.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

namespace dosbox {

namespace fs = std::filesystem;
using selfpic::tools::read_file;
using selfpic::tools::write_file;

namespace {

const char* const DOS_TOOLS[] = {"PUTKEY.COM", "SCRDUMP.COM", "KEYSTAT.COM", "TIMEEXEC.COM"};

std::string config(const std::string& machine) {
    return "[sdl]\n"
           "output=surface\n"
           "[dosbox]\n"
           "machine=" + machine + "\n"
           "memsize=16\n"
           "[render]\n"
           "frameskip=0\n"
           "aspect=false\n"
           "scaler=none\n"
           "[cpu]\n"
           "core=normal\n"
           "cycles=max\n"
           "[mixer]\n"
           "nosound=true\n"
           "[sblaster]\n"
           "sbtype=none\n"
           "[gus]\n"
           "gus=false\n"
           "[speaker]\n"
           "pcspeaker=false\n"
           "tandy=off\n"
           "disney=false\n"
           "[serial]\n"
           "serial1=disabled\n"
           "serial2=disabled\n"
           "serial3=disabled\n"
           "serial4=disabled\n"
           "[ipx]\n"
           "ipx=false\n"
           "[autoexec]\n"
           "mount c .\n"
           "c:\n"
           "call RUN.BAT\n"
           "exit\n";
}

// PUTKEY stores each character of its tail as a key; "=CC" is a key of
// hexadecimal character code CC, which every key uses here so that any
// code (blanks, control characters, "#", "=") passes the command line.
std::string putkey_command(const std::string& keys) {
    std::string line = "PUTKEY ";
    char hex[4];
    for (unsigned char c : keys) {
        snprintf(hex, sizeof hex, "=%02X", c);
        line += hex;
    }
    return line;
}

std::string batch(const DosboxRun& r) {
    std::vector<std::string> lines = {"@echo off"};
    if (!r.keys.empty()) lines.push_back(putkey_command(r.keys));
    lines.push_back(r.command + " >OUT.TXT");
    // if errorlevel N is true for every code of N or more: the first match
    // of a descending chain is the exit code.
    for (int n = 255; n >= 1; --n) lines.push_back("if errorlevel " + std::to_string(n) + " goto e" + std::to_string(n));
    lines.push_back("echo 0 >RC.TXT");
    lines.push_back("goto done");
    for (int n = 255; n >= 1; --n) {
        lines.push_back(":e" + std::to_string(n));
        lines.push_back("echo " + std::to_string(n) + " >RC.TXT");
        lines.push_back("goto done");
    }
    lines.push_back(":done");
    if (!r.dump.empty()) lines.push_back("SCRDUMP " + r.dump + " SCR.BIN");
    lines.push_back("KEYSTAT KEY.DAT");
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

std::string find_in_path(const std::string& name) {
    const char* path = getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string dir = p.substr(start, end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

std::string read_text(const fs::path& path) {
    const std::vector<uint8_t> bytes = read_file(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// The first decimal number in a text, -1 when there is none.
int first_number(const std::string& text) {
    size_t i = text.find_first_of("0123456789");
    if (i == std::string::npos) return -1;
    return atoi(text.c_str() + i);
}

// Starts DOSBox in `folder` with its own process group; kills the group
// when it runs longer than `timeout_seconds`.
std::string run_dosbox(const fs::path& folder, int timeout_seconds) {
    const std::string program = find_in_path("dosbox");
    if (program.empty()) return "dosbox is not installed (not found in PATH)";

    // Everything the child needs is prepared before fork: run_all forks
    // from several threads.
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        if (strncmp(*e, "SDL_VIDEODRIVER=", 16) == 0 || strncmp(*e, "SDL_AUDIODRIVER=", 16) == 0 ||
            strncmp(*e, "DISPLAY=", 8) == 0)
            continue;
        env_strings.push_back(*e);
    }
    env_strings.push_back("SDL_VIDEODRIVER=dummy");
    env_strings.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string conf = "dosbox.conf", noconsole = "-noconsole", dash_conf = "-conf";
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), dash_conf.data(), conf.data(),
                               noconsole.data(), nullptr};
    const std::string dir = folder.string();
    const std::string log = (folder / "dosbox.log").string();

    const pid_t pid = fork();
    if (pid < 0) return std::string("fork failed: ") + strerror(errno);
    if (pid == 0) {
        setpgid(0, 0);
        if (chdir(dir.c_str()) != 0) _exit(126);
        int in = open("/dev/null", O_RDONLY);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in >= 0) dup2(in, 0);
        if (out >= 0) { dup2(out, 1); dup2(out, 2); }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    setpgid(pid, pid);  // also from here, so that the kill below always finds the group

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return std::string("waitpid failed: ") + strerror(errno);
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return "DOSBox did not finish within " + std::to_string(timeout_seconds) +
                   " s (killed); folder " + dir;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "could not start " + program;
    return "";
}

bool keep_folders() {
    const char* keep = getenv("SELFPIC_KEEP_DOSBOX");
    return keep && *keep && strcmp(keep, "0") != 0;
}

}  // namespace

Result run(const DosboxRun& r) {
    Result result;
    const auto started = std::chrono::steady_clock::now();

    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/selfpic-dosbox-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        result.error = std::string("mkdtemp failed: ") + strerror(errno);
        return result;
    }
    const fs::path folder = pattern;

    for (const char* tool : DOS_TOOLS) {
        const fs::path from = fs::path(DOS_TOOLS_DIR) / tool;
        std::error_code ec;
        fs::copy_file(from, folder / tool, ec);
        if (ec) {
            result.error = "cannot copy " + from.string() + ": " + ec.message();
            return result;
        }
    }
    for (const auto& [name, bytes] : r.files) {
        if (!write_file((folder / name).string(), bytes)) {
            result.error = "cannot write " + (folder / name).string();
            return result;
        }
    }
    const std::string conf = config(r.machine), bat = batch(r);
    if (!write_file((folder / "dosbox.conf").string(), std::vector<uint8_t>(conf.begin(), conf.end())) ||
        !write_file((folder / "RUN.BAT").string(), std::vector<uint8_t>(bat.begin(), bat.end()))) {
        result.error = "cannot write the configuration into " + folder.string();
        return result;
    }

    result.error = run_dosbox(folder, r.timeout_seconds);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (result.error.empty()) {
        if (!fs::exists(folder / "RC.TXT")) {
            result.error = "the batch file wrote no RC.TXT; see " + (folder / "dosbox.log").string();
        } else {
            result.exit_code = first_number(read_text(folder / "RC.TXT"));
            result.console = read_text(folder / "OUT.TXT");
            if (!r.dump.empty()) result.dump = read_file((folder / "SCR.BIN").string());
            // KEYSTAT: 3 bytes, 1 when a key waits, its character and scan codes.
            const std::vector<uint8_t> key = read_file((folder / "KEY.DAT").string());
            if (key.size() == 3) {
                result.key_waiting = key[0] != 0;
                result.key_code = key[1];
            }
        }
    }
    if (result.error.empty() && !keep_folders()) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    } else if (result.error.empty()) {
        fprintf(stderr, "DOSBox folder kept: %s\n", folder.c_str());
    }
    return result;
}

std::vector<Result> run_all(const std::vector<DosboxRun>& runs) {
    std::vector<Result> results(runs.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < runs.size(); ++i)
        threads.emplace_back([&, i] { results[i] = run(runs[i]); });
    for (std::thread& t : threads) t.join();
    return results;
}

std::vector<uint8_t> picture_exe(const selfpic::tools::Picture& picture) {
    return selfpic::tools::make_picture_file(selfpic::tools::read_program_image(SELFPIC_IMAGE), picture);
}

std::vector<uint8_t> sample_exe() { return read_file(SELFPIC_EXE); }

std::array<uint8_t, 768> random_palette(uint32_t seed) {
    Random random(seed);
    std::array<uint8_t, 768> p{};
    for (uint8_t& c : p) c = static_cast<uint8_t>(random.next() & 0xFC);
    return p;
}

std::vector<uint8_t> run_pixels(uint32_t seed, int width, int height, int bits, int longest) {
    Random random(seed);
    std::vector<uint8_t> px(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < px.size();) {
        const int length = 1 + static_cast<int>(random.next() % longest);
        const uint8_t colour = static_cast<uint8_t>(random.next() & ((1u << bits) - 1));
        for (int n = 0; n < length && i < px.size(); ++n) px[i++] = colour;
    }
    return px;
}

DosboxRun selfpic_run(const std::vector<uint8_t>& exe, const std::string& options,
                      const std::string& dump, const std::string& machine) {
    DosboxRun r;
    r.machine = machine;
    r.files = {{"SELFPIC.EXE", exe}};
    r.command = "SELFPIC" + (options.empty() ? "" : " " + options);
    r.dump = dump;
    return r;
}

Shown check_shown(const DosboxRun& r, const Result& result, int exit_code) {
    Shown shown;
    shown.result = result;
    EXPECT_EQ(result.error, "");
    if (!result.error.empty()) return shown;
    EXPECT_EQ(result.exit_code, exit_code);
    EXPECT_EQ(result.console, "");
    shown.screen = decode_dump(r.dump, result.dump);
    EXPECT_EQ(shown.screen.error, "");
    shown.ok = shown.screen.error.empty();
    return shown;
}

Shown show(const DosboxRun& r, int exit_code) { return check_shown(r, run(r), exit_code); }

std::vector<Shown> show_all(const std::vector<DosboxRun>& runs, int exit_code) {
    const std::vector<Result> results = run_all(runs);
    std::vector<Shown> shown;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].machine + ": " + runs[i].command);
        shown.push_back(check_shown(runs[i], results[i], exit_code));
    }
    return shown;
}

}  // namespace dosbox

namespace dosbox {

std::string compare_screen(const Screen& screen, const std::vector<uint8_t>& pixels, int width,
                           int height) {
    if (!screen.error.empty()) return screen.error;
    if (screen.pixels.size() != static_cast<size_t>(screen.width) * screen.height)
        return "the screen dump holds " + std::to_string(screen.pixels.size()) + " pixels";
    std::string report;
    size_t wrong = 0;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const uint8_t got = screen.pixels[static_cast<size_t>(y) * screen.width + x];
            const uint8_t want =
                (x < width && y < height) ? pixels[static_cast<size_t>(y) * width + x] : 0;
            if (got == want) continue;
            if (++wrong <= 8)
                report += " (" + std::to_string(x) + "," + std::to_string(y) + "): " +
                          std::to_string(got) + " not " + std::to_string(want) + ";";
        }
    if (wrong == 0) return "";
    return std::to_string(wrong) + " pixels differ:" + report;
}

std::vector<uint8_t> dac_of(const std::array<uint8_t, 768>& palette, int entries) {
    std::vector<uint8_t> dac(palette.begin(), palette.begin() + 3 * entries);
    for (uint8_t& c : dac) c >>= 2;
    return dac;
}

std::string compare_dac(const Screen& screen, const std::array<uint8_t, 768>& palette, int entries) {
    if (screen.dac.size() != 768) return "the dump holds no DAC";
    const std::vector<uint8_t> want = dac_of(palette, entries);
    std::string report;
    int wrong = 0;
    for (int i = 0; i < entries; ++i) {
        const uint8_t* got = &screen.dac[3 * i];
        const uint8_t* exp = &want[3 * i];
        if (got[0] == exp[0] && got[1] == exp[1] && got[2] == exp[2]) continue;
        if (++wrong <= 6) {
            char line[80];
            snprintf(line, sizeof line, " %d: %u,%u,%u not %u,%u,%u;", i, got[0], got[1], got[2], exp[0],
                     exp[1], exp[2]);
            report += line;
        }
    }
    if (wrong == 0) return "";
    return std::to_string(wrong) + " DAC entries differ:" + report;
}

}  // namespace dosbox
