// Windowed Kermit of a 20 MB file over a pseudo-terminal: this program's
// receiver against C-Kermit's sender, and its sender against C-Kermit's
// receiver, each beside C-Kermit talking to C-Kermit with the same window,
// packet length and check in the same run. Reports MB/s for each and the
// ratio (C-Kermit's time / ours; the goal is at least 1.0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>

#include "transfer_session.h"

using namespace qw;
using namespace qw::e2e;

namespace {

constexpr std::size_t kFileBytes = 20u << 20;
constexpr int kWindows = 27;
constexpr int kLength = 1000;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string Settings() {
    const std::string len = std::to_string(kLength);
    return "set carrier-watch off, set delay 0, set transfer mode manual, set file type binary, "
           "set file names literal, set file collision overwrite, set window " + std::to_string(kWindows) +
           ", set receive packet-length " + len + ", set send packet-length " + len + ", set block-check 3";
}

std::string Kermit(const std::string& action) { return "kermit -Y -q -C '" + Settings() + ", " + action + "'"; }

bool Arrived(TransferSession& t) { return SameFiles(t.peerDir + "/data.bin", t.downloads + "/data.bin"); }

// C-Kermit to C-Kermit, each on a pseudo-terminal of its own that is its
// controlling terminal. socat takes commas for its own, so the commands go
// in a command file.
double KermitPair(TransferSession& t) {
    Shell("rm -f '" + t.downloads + "/data.bin'");
    auto script = [&](const std::string& name, const std::string& action) {
        std::string text = Settings() + ", " + action + ", exit";
        for (std::size_t i; (i = text.find(", ")) != std::string::npos;) text.replace(i, 2, "\n");
        std::ofstream(t.dir.File(name)) << text << "\n";
        return "EXEC:\"kermit " + t.dir.File(name) + " -Y -q\",pty,raw,echo=0,setsid,ctty";
    };
    const std::string send = script("send.ksc", "send " + t.peerDir + "/data.bin");
    const std::string receive = script("receive.ksc", "receive");
    const auto start = std::chrono::steady_clock::now();
    const int rc = Shell("cd '" + t.downloads + "' && socat " + send + " " + receive + " 2>/dev/null");
    const double s = Seconds(std::chrono::steady_clock::now() - start);
    return rc == 0 && Arrived(t) ? s : -1;
}

transfer::TransferRequest Ours(const std::string& file) {
    transfer::TransferRequest r;
    r.protocol = transfer::kKermit;
    r.file = file;
    r.windows = kWindows;
    r.options.kermit.maxLength = kLength;
    r.options.kermit.blockCheck = 5;
    return r;
}

double Timed(TransferSession& t, bool send, const std::string& file) {
    const auto start = std::chrono::steady_clock::now();
    const transfer::TransferOutcome r = transfer::RunTransfer(t.driver, send, Ours(file), file);
    const double s = Seconds(std::chrono::steady_clock::now() - start);
    t.Finish();
    return r.result == "00" && Arrived(t) ? s : -1;
}

double OurReceive(TransferSession& t) {
    Shell("rm -f '" + t.downloads + "/data.bin'");
    if (!t.StartPeer(Kermit("send data.bin, exit"))) return -1;
    return Timed(t, false, "");
}

double OurSend(TransferSession& t) {
    Shell("rm -f '" + t.downloads + "/data.bin'");
    if (!t.StartPeer(Kermit("receive, exit"), t.downloads)) return -1;
    return Timed(t, true, t.peerDir + "/data.bin");
}

void Compare(benchmark::State& state, double (*ours)(TransferSession&), unsigned seed) {
    if (FindProgram("kermit").empty() || FindProgram("socat").empty())
        return state.SkipWithError("needs C-Kermit (ckermit) and socat");
    TransferSession t;
    MakeFile(t.peerDir + "/data.bin", kFileBytes, seed);
    for (auto _ : state) {
        const double theirs = KermitPair(t);
        const double mine = ours(t);
        state.SetIterationTime(mine > 0 ? mine : 1);
        if (mine <= 0 || theirs <= 0) {
            state.SkipWithError("a transfer failed");
            continue;
        }
        const double mb = double(kFileBytes) / 1e6;
        state.counters["ours_MBps"] = mb / mine;
        state.counters["ckermit_MBps"] = mb / theirs;
        state.counters["ratio"] = theirs / mine;
    }
}

void KermitReceive(benchmark::State& state) { Compare(state, OurReceive, 31); }
void KermitSend(benchmark::State& state) { Compare(state, OurSend, 32); }

}  // namespace

BENCHMARK(KermitReceive)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(KermitSend)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
