// What a user waits for in a window, whole program against whole program
// under one Xvfb, each started the same way (fork and exec with the host
// program as its command) and run several times, interleaved:
//
//  - flood: `cat` of 32 and 128 MiB through the pseudo-terminal, from the
//    start of the process to its exit (our program ends on the end marker,
//    the others when their command ends; ours with its settings saved, as a
//    user has it); beside them the machine's limit,
//    a process that only reads the pseudo-terminal and discards;
//  - keystroke latency during a flood: a key pressed through XTest until
//    the host program in the terminal reads it, while it floods;
//  - idle echo latency: a key pressed until the window's pixels show the
//    host's answer (a block drawn in the middle of the screen);
//  - idle wake-ups: the terminal's context switches a second with nothing
//    happening.
//
// QW_BENCH_RUNS sets the number of runs, QW_BENCH_OTHER=PATH adds another
// build of the program ("other") to the same run, QW_BENCH_ONLY=PART runs
// one part (flood, keys, echo, idle).
//
// The host program is this executable itself (`--probe MODE FIFO`): it
// reports what it reads, with the time, through a FIFO.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_stats.h"
#include "flood_file.h"

namespace {

using qw::bench::Figures;

const char kEndMarker[] = "END OF THE FLOOD";

uint64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

double MsSince(uint64_t t0) { return double(NowNs() - t0) / 1e6; }

void SleepMs(double ms) { std::this_thread::sleep_for(std::chrono::microseconds(int64_t(ms * 1000))); }

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// ---- the host program in the terminal -------------------------------------

// MODE flood: writes text as fast as the terminal takes it and reports each
// key it reads; echo: draws or clears a block in the middle of the screen
// for each key; idle: only waits. Every key read is reported as
// "key NANOSECONDS" on the FIFO; 'q' ends the probe.
int Probe(const std::string& mode, const char* fifo) {
    const int report = open(fifo, O_WRONLY);
    if (report < 0) return 1;
    termios raw;
    if (tcgetattr(0, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(0, TCSANOW, &raw);
    }
    // No caret: its blinking would be in the picture, and idle is idle.
    if (mode != "flood") WriteAll(1, "\x1b[2J\x1b[?25l", 10);
    WriteAll(report, "ready\n", 6);
    std::string text;
    for (int n = 0; text.size() < 64 * 1024; ++n) {
        std::string line = "flood line " + std::to_string(n) + " ";
        while (line.size() < 78) line += char('a' + (line.size() + n) % 26);
        text += line + "\r\n";
    }
    const bool flood = mode == "flood";
    if (flood) fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
    size_t at = 0;
    bool shown = false;
    for (;;) {
        pollfd fds[2] = {{0, POLLIN, 0}, {1, short(flood ? POLLOUT : 0), 0}};
        if (poll(fds, flood ? 2 : 1, -1) < 0 && errno != EINTR) return 1;
        if (fds[0].revents & POLLIN) {
            char keys[64];
            const ssize_t n = read(0, keys, sizeof keys);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return 0;
            const uint64_t t = NowNs();
            for (ssize_t k = 0; k < n; ++k) {
                if (keys[k] == 'q') return 0;
                const std::string r = "key " + std::to_string(t) + "\n";
                WriteAll(report, r.data(), r.size());
                if (mode == "echo") {
                    shown = !shown;
                    std::string block;
                    for (int row = 8; row <= 17; ++row)
                        block += "\x1b[" + std::to_string(row) + ";20H" + (shown ? "\x1b[7m" : "") +
                                 std::string(40, ' ') + "\x1b[m";
                    WriteAll(1, block.data(), block.size());
                }
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            return 0;
        }
        if (flood && (fds[1].revents & POLLOUT)) {
            const ssize_t w = write(1, text.data() + at, text.size() - at);
            if (w > 0) at = (at + size_t(w)) % text.size();
        }
    }
}

// ---- the X side -----------------------------------------------------------

std::string Which(const char* name) {
    const std::string cmd = std::string("command -v ") + name + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512] = {};
    std::string s;
    if (p && fgets(buf, sizeof buf, p)) s = buf;
    if (p) pclose(p);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

struct Xserver {
    pid_t pid = -1;
    std::string display, why;
    ::Display* dpy = nullptr;

    bool Start(const std::string& dir) {
        if (Which("Xvfb").empty()) return Fail("Xvfb is not installed (package xvfb)");
        const std::string log = dir + "/xvfb.displayfd";
        pid = fork();
        if (pid == 0) {
            if (!freopen(log.c_str(), "w", stdout)) _exit(127);
            if (!freopen("/dev/null", "w", stderr)) _exit(127);
            execlp("Xvfb", "Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                   (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200 && display.empty(); ++i) {
            std::ifstream in(log);
            std::string l;
            if (std::getline(in, l) && !l.empty() && l.find_first_not_of("0123456789") == std::string::npos)
                display = ":" + l;
            else SleepMs(50);
        }
        if (display.empty()) return Fail("Xvfb did not start");
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("WAYLAND_DISPLAY");
        dpy = XOpenDisplay(display.c_str());
        if (!dpy) return Fail("cannot open the Xvfb display");
        int ev, err, major, minor;
        if (!XTestQueryExtension(dpy, &ev, &err, &major, &minor)) return Fail("Xvfb has no XTest");
        return true;
    }
    bool Fail(const std::string& w) {
        why = w;
        return false;
    }
    ~Xserver() {
        if (dpy) XCloseDisplay(dpy);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The mapped top-level window of a process (by _NET_WM_PID), or 0.
Window WindowOf(::Display* dpy, pid_t pid) {
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, kids[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && items == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, kids[i], &a) && a.map_state == IsViewable) found = kids[i];
        }
        if (data) XFree(data);
    }
    if (kids) XFree(kids);
    return found;
}

void PressKey(::Display* dpy, KeySym sym) {
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    XTestFakeKeyEvent(dpy, code, True, 0);
    XTestFakeKeyEvent(dpy, code, False, 0);
    XFlush(dpy);
}

unsigned long PixelAt(::Display* dpy, Window w, int x, int y) {
    XImage* img = XGetImage(dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return ~0ul;
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p;
}

// ---- the terminals --------------------------------------------------------

struct Terminal {
    std::string name;
    std::string binary;  // empty: not installed
    // The command line that runs `host` (an executable file) in it.
    std::vector<std::string> (*argv)(const std::string& binary, const std::string& host, const std::string& cfg);
    Figures flood32, flood128, keyLatency, echoLatency, idleWakes;
    std::string note;
};

// Our program reads the settings file that PrepareSettings saved, as a
// user's run does (a run without one shows the splash over the window).
std::vector<std::string> OursArgs(const std::string& bin, const std::string& host, const std::string&) {
    return {bin, std::string("--exit-on=") + kEndMarker, "LOCAL://" + host};
}

// Saves the built-in settings in cfg, as a user's first run would.
bool PrepareSettings(const std::string& bin, const std::string& cfg) {
    const std::string cmd = "XDG_CONFIG_HOME='" + cfg + "' '" + bin +
                            "' --headless --exit-after=20 NEW '/Dq<F6>DEFAULTS|<F6>E|' q </dev/null >/dev/null 2>&1";
    struct stat st;
    return std::system(cmd.c_str()) == 0 && stat((cfg + "/quillwin/QUILLWIN.DEF").c_str(), &st) == 0;
}
std::vector<std::string> UrxvtArgs(const std::string& bin, const std::string& host, const std::string&) {
    return {bin, "-geometry", "80x24+0+0", "-e", host};
}
std::vector<std::string> StArgs(const std::string& bin, const std::string& host, const std::string&) {
    return {bin, "-g", "80x24+0+0", "-e", host};
}
std::vector<std::string> XtermArgs(const std::string& bin, const std::string& host, const std::string&) {
    return {bin, "-geometry", "80x24+0+0", "-e", host};
}

pid_t Launch(const std::vector<std::string>& args, const std::string& cfg) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> v;
        for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
        v.push_back(nullptr);
        execv(v[0], v.data());
        _exit(127);
    }
    return pid;
}

// Waits for the process to end, at most `seconds`; false when it did not.
bool Reap(pid_t pid, double seconds) {
    const uint64_t t0 = NowNs();
    while (MsSince(t0) < seconds * 1000) {
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid) return true;
        SleepMs(1);
    }
    return false;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    if (!Reap(pid, 3)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// Seconds from the start of the process to its exit; negative on failure.
double FloodSeconds(const Terminal& t, const std::string& host, const std::string& cfg) {
    const uint64_t t0 = NowNs();
    const pid_t pid = Launch(t.argv(t.binary, host, cfg), cfg);
    if (pid < 0) return -1;
    if (!Reap(pid, 120)) {
        Stop(pid);
        return -1;
    }
    return MsSince(t0) / 1000;
}

// The machine's limit: the same command on a pseudo-terminal whose master
// side is only read and discarded.
double LimitSeconds(const std::string& host) {
    const uint64_t t0 = NowNs();
    int master = -1;
    winsize ws{24, 80, 0, 0};
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        execl(host.c_str(), host.c_str(), (char*)nullptr);
        _exit(127);
    }
    if (pid < 0) return -1;
    static char buf[1 << 16];
    while (read(master, buf, sizeof buf) > 0) {}
    close(master);
    waitpid(pid, nullptr, 0);
    return MsSince(t0) / 1000;
}

// A FIFO the probe reports through, read without blocking.
struct Reports {
    std::string path;
    int fd = -1;
    std::string buffered;
    explicit Reports(const std::string& p) : path(p) {
        unlink(p.c_str());
        mkfifo(p.c_str(), 0600);
        fd = open(p.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~Reports() {
        if (fd >= 0) close(fd);
        unlink(path.c_str());
    }
    // The next line, waiting at most ms.
    bool Next(std::string& line, double ms) {
        const uint64_t t0 = NowNs();
        for (;;) {
            const size_t nl = buffered.find('\n');
            if (nl != std::string::npos) {
                line = buffered.substr(0, nl);
                buffered.erase(0, nl + 1);
                return true;
            }
            const double left = ms - MsSince(t0);
            if (left <= 0) return false;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, int(left) + 1);
            char b[4096];
            const ssize_t n = read(fd, b, sizeof b);
            if (n > 0) buffered.append(b, size_t(n));
            else SleepMs(0.2);
        }
    }
};

std::string WriteHost(const std::string& dir, const std::string& name, const std::string& body) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
}

// A terminal running the probe in MODE, up and ready, with its window.
struct Session {
    pid_t pid = -1;
    Window win = 0;
    std::unique_ptr<Reports> reports;
    std::string why;

    bool Open(::Display* dpy, const Terminal& t, const std::string& self, const std::string& dir, const std::string& mode) {
        reports = std::make_unique<Reports>(dir + "/probe.fifo");
        const std::string host = WriteHost(dir, "probe-" + mode + ".sh",
                                           "exec '" + self + "' --probe " + mode + " '" + reports->path + "'");
        pid = Launch(t.argv(t.binary, host, dir + "/cfg"), dir + "/cfg");
        std::string line;
        if (!reports->Next(line, 15000) || line != "ready") return Fail("the probe did not start");
        const uint64_t t0 = NowNs();
        while (!(win = WindowOf(dpy, pid)) && MsSince(t0) < 10000) SleepMs(20);
        if (!win) return Fail("no window");
        XWindowAttributes a;
        XGetWindowAttributes(dpy, win, &a);
        XWarpPointer(dpy, None, win, 0, 0, 0, 0, a.width / 2, a.height / 2);
        XSetInputFocus(dpy, win, RevertToPointerRoot, CurrentTime);
        XSync(dpy, False);
        SleepMs(300);  // settled
        return true;
    }
    bool Fail(const std::string& w) {
        why = w;
        return false;
    }
    ~Session() {
        if (pid > 0) Stop(pid);
    }
};

// Keys pressed 30-70 ms apart while the probe floods: milliseconds from the
// press until the probe read each.
void KeyLatency(::Display* dpy, Terminal& t, const std::string& self, const std::string& dir, int keys) {
    Session s;
    if (!s.Open(dpy, t, self, dir, "flood")) {
        t.note = "keys during a flood: " + s.why;
        return;
    }
    std::mt19937 rng(7);
    SleepMs(500);  // the flood is under way
    for (int k = 0; k < keys; ++k) {
        const uint64_t sent = NowNs();
        PressKey(dpy, XK_a);
        std::string line;
        if (!s.reports->Next(line, 2000) || line.rfind("key ", 0) != 0) {
            t.note = "a key during the flood was not read within 2 s";
            return;
        }
        t.keyLatency.Add(double(std::stoull(line.substr(4)) - sent) / 1e6);
        SleepMs(30 + double(rng() % 40));
    }
}

// Keys pressed at rest: milliseconds from the press until the pixel in the
// middle of the window changes.
void EchoLatency(::Display* dpy, Terminal& t, const std::string& self, const std::string& dir, int keys) {
    Session s;
    if (!s.Open(dpy, t, self, dir, "echo")) {
        t.note = "echo: " + s.why;
        return;
    }
    XWindowAttributes a;
    XGetWindowAttributes(dpy, s.win, &a);
    const int x = a.width / 2, y = a.height / 2;
    std::mt19937 rng(11);
    for (int k = 0; k < keys; ++k) {
        SleepMs(80 + double(rng() % 40));  // at rest again
        const unsigned long before = PixelAt(dpy, s.win, x, y);
        const uint64_t sent = NowNs();
        PressKey(dpy, XK_a);
        bool changed = false;
        while (MsSince(sent) < 2000 && !(changed = PixelAt(dpy, s.win, x, y) != before)) {}
        if (!changed) {
            t.note = "the echo did not show within 2 s";
            return;
        }
        t.echoLatency.Add(MsSince(sent));
    }
}

uint64_t ContextSwitches(pid_t pid) {
    uint64_t total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(tasks.c_str());
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + e->d_name + "/status");
        std::string l;
        while (std::getline(in, l))
            if (l.rfind("voluntary_ctxt_switches:", 0) == 0 || l.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stoull(l.substr(l.find(':') + 1));
    }
    closedir(d);
    return total;
}

void IdleWakes(::Display* dpy, Terminal& t, const std::string& self, const std::string& dir) {
    Session s;
    if (!s.Open(dpy, t, self, dir, "idle")) {
        t.note = "idle: " + s.why;
        return;
    }
    SleepMs(1000);
    const uint64_t before = ContextSwitches(s.pid);
    SleepMs(3000);
    t.idleWakes.Add(double(ContextSwitches(s.pid) - before) / 3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--probe") return Probe(argv[2], argv[3]);
    signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/qw-window-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    mkdir((dir + "/cfg").c_str(), 0700);
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;

    Xserver x;
    if (!x.Start(dir)) {
        std::printf("window_flood: skipped: %s\n", x.why.c_str());
        return 0;
    }
    std::vector<Terminal> terms = {
        {"quillwin", QW_QUILLWIN, OursArgs, {}, {}, {}, {}, {}, {}},
        {"urxvt", Which("urxvt"), UrxvtArgs, {}, {}, {}, {}, {}, {}},
        {"st", Which("stterm"), StArgs, {}, {}, {}, {}, {}, {}},
        {"xterm", Which("xterm"), XtermArgs, {}, {}, {}, {}, {}, {}},
    };
    // Another build of the program beside this one (QW_BENCH_OTHER=PATH),
    // to compare two versions in the same run.
    if (const char* other = std::getenv("QW_BENCH_OTHER"); other && *other)
        terms.insert(terms.begin() + 1, Terminal{"other", other, OursArgs, {}, {}, {}, {}, {}, {}});
    std::string missing;
    for (auto& t : terms)
        if (t.binary.empty()) missing += " " + t.name;
    std::erase_if(terms, [](const Terminal& t) { return t.binary.empty(); });

    if (!PrepareSettings(terms[0].binary, dir + "/cfg")) {
        std::printf("window_flood: the program could not save its settings in %s/cfg\n", dir.c_str());
        return 1;
    }
    const std::string file32 = dir + "/flood32.txt", file128 = dir + "/flood128.txt";
    qw::bench::WriteFloodFile(file32, 32u << 20, kEndMarker);
    qw::bench::WriteFloodFile(file128, 128u << 20, kEndMarker);
    const std::string host32 = WriteHost(dir, "cat32.sh", "cat '" + file32 + "'");
    const std::string host128 = WriteHost(dir, "cat128.sh", "cat '" + file128 + "'");

    const int runs = qw::bench::Runs(3);
    const int keys = 40;
    // QW_BENCH_ONLY=flood (or keys, echo, idle) runs that part alone.
    const char* only = std::getenv("QW_BENCH_ONLY");
    auto part = [&](const char* name) { return !only || !*only || std::strcmp(only, name) == 0; };
    Figures limit32, limit128;
    for (int r = 0; r < runs && part("flood"); ++r) {
        limit32.Add(LimitSeconds(host32));
        limit128.Add(LimitSeconds(host128));
        for (auto& t : terms) {
            const double s32 = FloodSeconds(t, host32, dir + "/cfg");
            const double s128 = FloodSeconds(t, host128, dir + "/cfg");
            if (s32 > 0) t.flood32.Add(s32);
            if (s128 > 0) t.flood128.Add(s128);
            if (s32 <= 0 || s128 <= 0) t.note = "a flood did not end within 120 s";
        }
    }
    for (auto& t : terms) {
        if (part("keys")) KeyLatency(x.dpy, t, self, dir, keys);
        if (part("echo")) EchoLatency(x.dpy, t, self, dir, keys);
        if (part("idle")) IdleWakes(x.dpy, t, self, dir);
    }

    std::printf("whole programs under Xvfb, median [low-high]; floods of %d runs, %d keys each\n", runs, keys);
    std::printf("%-10s %-22s %-22s %-22s %-22s %s\n", "terminal", "cat 32 MiB s", "cat 128 MiB s",
                "key in flood ms", "idle echo ms", "idle wakes/s");
    std::printf("%-10s %-22s %-22s\n", "pty limit", limit32.Text().c_str(), limit128.Text().c_str());
    for (const auto& t : terms)
        std::printf("%-10s %-22s %-22s %-22s %-22s %s\n", t.name.c_str(), t.flood32.Text().c_str(),
                    t.flood128.Text().c_str(), t.keyLatency.Text().c_str(), t.echoLatency.Text().c_str(),
                    t.idleWakes.Text("%.1f").c_str());
    for (const auto& t : terms)
        if (!t.note.empty()) std::printf("%s: %s\n", t.name.c_str(), t.note.c_str());
    if (!missing.empty()) std::printf("not installed (deps/bench.txt):%s\n", missing.c_str());

    // The goals, each a ratio of medians in this run.
    const Terminal& ours = terms[0];
    auto find = [&](const char* n) -> const Terminal* {
        for (const auto& t : terms)
            if (t.name == n) return &t;
        return nullptr;
    };
    if (const Terminal* u = find("urxvt"); u && !ours.flood128.Empty() && !u->flood128.Empty())
        std::printf("128 MiB: urxvt / ours %.2fx (goal 1.3x); pty limit / ours %.0f%% (goal 80%%)\n",
                    u->flood128.Median() / ours.flood128.Median(),
                    100 * limit128.Median() / ours.flood128.Median());
    double bestKey = 1e9;
    for (const auto& t : terms)
        if (&t != &ours && !t.keyLatency.Empty()) bestKey = std::min(bestKey, t.keyLatency.Median());
    if (!ours.keyLatency.Empty() && bestKey < 1e9)
        std::printf("key during a flood: ours / best peer %.2fx (goal at most 1)\n", ours.keyLatency.Median() / bestKey);
    if (const Terminal* xt = find("xterm"); xt && !ours.echoLatency.Empty() && !xt->echoLatency.Empty())
        std::printf("idle echo: ours / xterm %.2fx (goal at most 1)\n", ours.echoLatency.Median() / xt->echoLatency.Median());
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
