// 200 MB over telnet to loopback, end to end: the whole program (without a
// window, its emulation and all) against the system's `telnet` client, each
// on a pseudo-terminal of its own that is read and discarded, from process
// start to exit. The same telnetd under tcpserver runs the same program for
// both (cat of the file, then an end marker on which our program ends;
// telnet ends when the server closes). Several runs each, interleaved: MB/s
// as the median with the lowest and highest, and the ratio of the medians
// (QW_BENCH_RUNS sets the runs, QW_BENCH_OTHER=PATH adds another build).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "pty_run.h"
#include "support/peers.h"

using namespace qw::e2e;
using qw::bench::Figures;
using qw::bench::RunOnPty;

namespace {

constexpr size_t kFileBytes = qw::bench::kEndToEndBytes;
constexpr const char* kEnd = qw::bench::kEndToEndMarker;

}  // namespace

int main() {
    for (const char* p : {"tcpserver", "/usr/sbin/telnetd", "telnet"}) {
        if (FindProgram(p).empty()) {
            std::printf("telnet_throughput: skipped: %s is not installed (ucspi-tcp, inetutils-telnetd, inetutils-telnet)\n", p);
            return 0;
        }
    }
    TempDir dir;
    const std::string file = dir.File("data.txt"), host = dir.File("host.sh"), cfg = dir.File("cfg");
    if (!qw::bench::WriteEndToEndData(file)) {
        std::printf("telnet_throughput: cannot write the data file\n");
        return 1;
    }
    std::ofstream(host) << "#!/bin/sh\nstty raw -echo\ncat " << file << "\necho\necho " << kEnd << "\n";
    chmod(host.c_str(), 0755);
    mkdir(cfg.c_str(), 0700);
    const int port = FreePort();
    Peer server;
    if (!server.Start({"tcpserver", "-q", "-H", "-R", "127.0.0.1", std::to_string(port), "/usr/sbin/telnetd", "-h",
                       "-E", host},
                      dir.File("telnetd.log")) ||
        !WaitForPort(port)) {
        std::printf("telnet_throughput: telnetd did not start\n");
        return 1;
    }
    const int runs = qw::bench::Runs(3);
    // Another build of the program in the same run (QW_BENCH_OTHER=PATH).
    const char* other = std::getenv("QW_BENCH_OTHER");
    Figures ours, theirs, others;
    std::string failed;
    auto runOurs = [&](const char* program) {
        return RunOnPty({program, "--headless", std::string("--exit-on=") + kEnd, "NONE", "127.0.0.1",
                         std::to_string(port)},
                        {"XDG_CONFIG_HOME=" + cfg});
    };
    for (int r = 0; r < runs; ++r) {
        const auto q = runOurs(QW_QUILLWIN);
        if (other && *other) {
            const auto b = runOurs(other);
            if (b.seconds > 0 && b.status == 0) others.Add(kFileBytes / 1e6 / b.seconds);
        }
        const auto t = RunOnPty({"telnet", "127.0.0.1", std::to_string(port)});
        if (q.seconds > 0 && q.status == 0) ours.Add(kFileBytes / 1e6 / q.seconds);
        else failed += " quillwin (status " + std::to_string(q.status) + ")";
        // telnet ends with 1 when the server closes the connection.
        if (t.seconds > 0) theirs.Add(kFileBytes / 1e6 / t.seconds);
        else failed += " telnet";
    }
    std::printf("telnet, %zu MB end to end, whole processes on a pseudo-terminal, %d runs: MB/s median [low-high]\n",
                kFileBytes / 1000000, runs);
    std::printf("%-22s %-22s %s\n", "quillwin", "telnet", "quillwin / telnet");
    std::printf("%-22s %-22s %.2fx\n", ours.Text("%.0f").c_str(), theirs.Text("%.0f").c_str(),
                ours.Empty() || theirs.Empty() ? 0.0 : ours.Median() / theirs.Median());
    if (!others.Empty()) std::printf("other build: %s MB/s\n", others.Text("%.0f").c_str());
    if (!failed.empty()) std::printf("failed runs:%s\n", failed.c_str());
    std::printf("goal: quillwin / telnet at least 1 (level with telnet)\n");
    return 0;
}
