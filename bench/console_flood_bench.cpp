// A flood of plain text through a local program in the console front end
// inside tmux, against the same `cat` straight into tmux, in the same run:
// the time until the pane shows the file's last line. The front end skips
// frames under a flood (tmux cannot), so the target is that it adds less
// than 20% to what tmux alone takes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "flood_file.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFloodBytes = 64u << 20;
const char kLastLine[] = "END OF THE FLOOD";

struct Scratch {
    std::string dir;
    Scratch() {
        char tmpl[] = "/tmp/qw-console-bench-XXXXXX";
        if (mkdtemp(tmpl)) dir = tmpl;
    }
    ~Scratch() {
        if (dir.empty()) return;
        std::system(("tmux -S " + dir + "/tmux.sock kill-server 2>/dev/null; rm -rf " + dir).c_str());
    }
    std::string File(const std::string& name) const { return dir + "/" + name; }
};

const Scratch& Files() {
    static Scratch s;
    static bool made = [] {
        qw::bench::WriteFloodFile(s.File("flood.txt"), kFloodBytes, kLastLine);
        std::ofstream(s.File("host.sh")) << "#!/bin/sh\ncat " << s.File("flood.txt") << "\nexec sleep 600\n";
        return std::system(("chmod +x " + s.File("host.sh")).c_str()) == 0;
    }();
    (void)made;
    return s;
}

std::string Tmux(const std::string& args) { return "tmux -S " + Files().File("tmux.sock") + " " + args; }

bool PaneShows(const std::string& session, const char* text) {
    FILE* p = popen(Tmux("capture-pane -p -t " + session + " 2>/dev/null").c_str(), "r");
    if (!p) return false;
    std::string all;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) all.append(buf, n);
    pclose(p);
    return all.find(text) != std::string::npos;
}

// Seconds from the start of `command` in a new 100 x 30 pane until the pane
// shows the last line; negative when it never does.
double TimeInPane(const std::string& session, const std::string& command) {
    const auto start = Clock::now();
    if (std::system(Tmux("new-session -d -s " + session + " -x 100 -y 30 '" + command + "'").c_str()) != 0) return -1;
    double seconds = -1;
    while (Clock::now() - start < std::chrono::seconds(300)) {
        if (PaneShows(session, kLastLine)) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::system(Tmux("kill-session -t " + session + " 2>/dev/null").c_str());
    return seconds;
}

void BM_ConsoleFloodAgainstTmux(benchmark::State& state) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) return state.SkipWithError("tmux is not installed");
    const Scratch& f = Files();
    const std::string console = std::string(QW_QUILLWIN) + " --console NONE LOCAL://" + f.File("host.sh");
    double tmuxTotal = 0, consoleTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        const double direct = TimeInPane("direct", f.File("host.sh"));
        const double through = TimeInPane("console", "XDG_CONFIG_HOME=" + f.dir + "/cfg " + console);
        if (direct < 0 || through < 0) return state.SkipWithError("the last line never showed");
        state.SetIterationTime(through);
        tmuxTotal += direct;
        consoleTotal += through;
        ++runs;
    }
    state.counters["tmux_s"] = tmuxTotal / runs;
    state.counters["console_s"] = consoleTotal / runs;
    state.counters["added_pct"] = 100.0 * (consoleTotal - tmuxTotal) / tmuxTotal;
    state.SetBytesProcessed(int64_t(runs) * int64_t(kFloodBytes));
}
BENCHMARK(BM_ConsoleFloodAgainstTmux)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
