// A flood of plain text through a local program into the window, under
// Xvfb: the time for `cat` of a 50 MB file until the window shows its last
// line, side by side with xterm doing the same in the same run.
//
// The bytes take the program's own road: the local-program connection (a
// pseudo-terminal), the receive ring, the interpreter, the screen buffer and
// the window with its painting. The receive step stops when the tick moves on
// (55 ms) and the window is pumped, as the main loop does. The longest gap
// between two pumps is reported too: the window must keep answering.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "comm/connection.h"
#include "engine/interpreter.h"
#include "engine/screen_buffer.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "platform/qt/qt_window.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFloodBytes = 50u << 20;
const char kLastLine[] = "END OF THE FLOOD";

std::string Which(const char* name) {
    std::string cmd = std::string("command -v ") + name + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512] = {};
    if (p && fgets(buf, sizeof buf, p)) {
        pclose(p);
        std::string s(buf);
        while (!s.empty() && (s.back() == '\n')) s.pop_back();
        return s;
    }
    if (p) pclose(p);
    return "";
}

struct Flood {
    std::string dir, file, display;
    pid_t xvfb = -1;
    bool ok = false;
    std::string why;

    Flood() {
        if (Which("Xvfb").empty()) { why = "Xvfb is not installed (package xvfb)"; return; }
        char tmpl[] = "/tmp/quillwin-flood-XXXXXX";
        if (!mkdtemp(tmpl)) { why = "no temporary folder"; return; }
        dir = tmpl;
        file = dir + "/flood.txt";
        std::ofstream out(file, std::ios::binary);
        std::string line;
        size_t written = 0;
        for (int n = 0; written < kFloodBytes; ++n) {
            line = "line " + std::to_string(n) + " ";
            while (line.size() < 78) line += char('a' + (line.size() + n) % 26);
            line += '\n';
            out << line;
            written += line.size();
        }
        out << kLastLine << '\n';
        out.close();
        const std::string log = dir + "/xvfb.log";
        xvfb = fork();
        if (xvfb == 0) {
            FILE* f = freopen(log.c_str(), "w", stdout);
            (void)f;
            execlp("Xvfb", "Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                   (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200 && display.empty(); ++i) {
            std::ifstream in(log);
            std::string l;
            if (std::getline(in, l) && !l.empty() && l.find_first_not_of("0123456789") == std::string::npos)
                display = ":" + l;
            else std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (display.empty()) { why = "Xvfb did not start"; return; }
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        ok = true;
    }
    ~Flood() {
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
        if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
    }
};

Flood& TheFlood() {
    static Flood f;
    return f;
}

double g_quillwinSeconds = 0, g_xtermSeconds = 0;

// The connection's received bytes as the interpreter's input.
class LinkInput final : public qw::engine::HostInput {
public:
    explicit LinkInput(qw::comm::Connection& c) : c_(c) {}
    std::span<const uint8_t> Peek() override {
        if (pos_ == len_ && qw::comm::HasInput(c_, 0)) {
            len_ = qw::comm::ReadInputBlock(c_, buf_, sizeof buf_);
            pos_ = 0;
            total += len_;
        }
        return {buf_ + pos_, len_ - pos_};
    }
    void Consume(size_t n) override { pos_ += std::min(n, len_ - pos_); }
    bool Empty() const { return pos_ == len_; }
    size_t total = 0;

private:
    qw::comm::Connection& c_;
    uint8_t buf_[8192];
    size_t pos_ = 0, len_ = 0;
};

void BM_QuillWinCat(benchmark::State& state) {
    Flood& f = TheFlood();
    if (!f.ok) { state.SkipWithError(f.why.c_str()); return; }
    for (auto _ : state) {
        qw::display::DisplaySettings settings;
        settings.face = "DejaVu Sans Mono";
        settings.narrow = {16, 8};
        std::string error;
        int argc = 1;
        char name[] = "quillwin";
        char* argv[] = {name, nullptr};
        auto win = qw::platform::qt::TerminalWindowApp::Create(argc, argv, settings, error);
        if (!win) { state.SkipWithError(error.c_str()); return; }
        qw::engine::Screen screen;
        screen.sink = &win->Display();
        qw::engine::InitScreenMemory(screen, 0, 24);
        for (int i = 0; i < 20; ++i) win->Pump().PumpPending();

        qw::comm::Connection link{qw::platform::SystemNetwork(), win->Pump(), qw::platform::SystemClock()};
        link.settings.kind = qw::comm::kKindLocalProgram;
        link.settings.localCommand = "cat " + f.file;
        link.settings.lineDropPolicy = qw::comm::kDropStay;
        qw::comm::ApproveLocalProgram(link, link.settings.localCommand);
        LinkInput input(link);
        qw::engine::PendingReplies replies;
        qw::engine::Interpreter in;
        qw::engine::InitInterpreter(in, screen, &input, &replies, nullptr);
        double maxGap = 0;
        const auto start = Clock::now();
        if (qw::comm::OpenConnection(link, true) != 0) { state.SkipWithError("the local program did not start"); return; }
        auto lastPump = Clock::now();
        while (qw::comm::IsConnected(link) || qw::comm::HasInput(link, 0) || !input.Empty()) {
            // The receive step: bytes until the tick moves on.
            const auto tickEnd = Clock::now() + std::chrono::milliseconds(55);
            qw::engine::ReceiveStep(in, [&] { return Clock::now() >= tickEnd; });
            qw::engine::UpdateCursor(screen);
            const auto now = Clock::now();
            maxGap = std::max(maxGap, std::chrono::duration<double, std::milli>(now - lastPump).count());
            win->Pump().PumpPending();
            lastPump = Clock::now();
            qw::comm::PollConnection(link);
            if (!qw::comm::HasInput(link, 0) && input.Empty()) win->Pump().WaitForEvents(5);
        }
        const size_t total = input.total;
        // Until the window shows the last line.
        for (int i = 0; i < 20; ++i) win->Pump().PumpPending();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::string last;
        const auto& img = win->Model().image;
        for (int c = 0; c < img.Columns(); ++c) last += char(img.At(22, c).ch);
        if (last.rfind(kLastLine, 0) != 0) state.SkipWithError("the last line did not reach the window");
        qw::comm::CloseConnection(link);
        state.SetIterationTime(seconds);
        state.counters["MB_per_s"] = double(total) / (1 << 20) / seconds;
        state.counters["max_pump_gap_ms"] = maxGap;
        g_quillwinSeconds = seconds;
    }
}

void BM_XtermCat(benchmark::State& state) {
    Flood& f = TheFlood();
    if (!f.ok) { state.SkipWithError(f.why.c_str()); return; }
    if (Which("xterm").empty()) { state.SkipWithError("xterm is not installed (package xterm)"); return; }
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::string cmd = "xterm -display " + f.display + " -geometry 80x24 -e cat " + f.file;
        int rc = std::system(cmd.c_str());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (rc != 0) { state.SkipWithError("xterm failed"); return; }
        state.SetIterationTime(seconds);
        state.counters["MB_per_s"] = double(kFloodBytes) / (1 << 20) / seconds;
        g_xtermSeconds = seconds;
        if (g_quillwinSeconds > 0) state.counters["quillwin_rate_over_xterm"] = seconds / g_quillwinSeconds;
    }
}

BENCHMARK(BM_QuillWinCat)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_XtermCat)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
