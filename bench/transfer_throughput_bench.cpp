// YMODEM-1K of a 20 MB file over a pseudo-terminal: this program's receiver
// against lrzsz's sb, and its sender against lrzsz's rb, each beside lrzsz's
// own sb and rb in the same run. Reports MB/s for each and the ratio
// (ours / lrzsz; the goal is at least 1.0).
#include <benchmark/benchmark.h>

#include <chrono>

#include "transfer_session.h"

using namespace qw;
using namespace qw::e2e;

namespace {

constexpr std::size_t kFileBytes = 20u << 20;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// lrzsz to lrzsz: sb on a pseudo-terminal, rb behind socat (a receiver on a
// terminal line would obey XON/XOFF bytes in the data).
double LrzszPair(TransferSession& t) {
    Shell("rm -f '" + t.downloads + "/data.bin'");
    const auto start = std::chrono::steady_clock::now();
    const int rc = Shell("cd '" + t.downloads + "' && socat EXEC:'sb -q " + t.peerDir +
                         "/data.bin',pty,raw,echo=0 EXEC:'rb -q' 2>/dev/null");
    const double s = Seconds(std::chrono::steady_clock::now() - start);
    return rc == 0 && SameFiles(t.peerDir + "/data.bin", t.downloads + "/data.bin") ? s : -1;
}

double OurReceive(TransferSession& t) {
    Shell("rm -f '" + t.downloads + "/data.bin'");
    if (!t.StartPeer("sb -q data.bin")) return -1;
    const auto start = std::chrono::steady_clock::now();
    const transfer::TransferOutcome r = t.Run(false, transfer::kYmodem, "");
    const double s = Seconds(std::chrono::steady_clock::now() - start);
    t.Finish();
    return r.result == "00" && SameFiles(t.peerDir + "/data.bin", t.downloads + "/data.bin") ? s : -1;
}

double OurSend(TransferSession& t) {
    Shell("rm -f '" + t.downloads + "/data.bin'");
    if (!t.StartPeer("socat STDIO,raw,echo=0 EXEC:'rb -q'", t.downloads)) return -1;
    const auto start = std::chrono::steady_clock::now();
    const transfer::TransferOutcome r = t.Run(true, transfer::kYmodem, t.peerDir + "/data.bin");
    const double s = Seconds(std::chrono::steady_clock::now() - start);
    t.Finish();
    return r.result == "00" && SameFiles(t.peerDir + "/data.bin", t.downloads + "/data.bin") ? s : -1;
}

void Report(benchmark::State& state, double ours, double theirs) {
    if (ours <= 0 || theirs <= 0) {
        state.SkipWithError("a transfer failed");
        return;
    }
    const double mb = double(kFileBytes) / 1e6;
    state.counters["ours_MBps"] = mb / ours;
    state.counters["lrzsz_MBps"] = mb / theirs;
    state.counters["ratio"] = theirs / ours;
}

// One direction: lrzsz's own pair and this program against lrzsz, one after
// the other on the same file.
void Compare(benchmark::State& state, double (*ours)(TransferSession&), unsigned seed) {
    if (FindProgram("sb").empty() || FindProgram("socat").empty()) return state.SkipWithError("needs lrzsz and socat");
    TransferSession t;
    MakeFile(t.peerDir + "/data.bin", kFileBytes, seed);
    for (auto _ : state) {
        const double theirs = LrzszPair(t);
        const double mine = ours(t);
        state.SetIterationTime(mine > 0 ? mine : 1);
        Report(state, mine, theirs);
    }
}

void YmodemReceive(benchmark::State& state) { Compare(state, OurReceive, 21); }
void YmodemSend(benchmark::State& state) { Compare(state, OurSend, 22); }

}  // namespace

BENCHMARK(YmodemReceive)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(YmodemSend)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
