// Windowed Kermit of a 20 MB file over a pseudo-terminal: this program's
// receiver against C-Kermit's sender, and its sender against C-Kermit's
// receiver, each beside C-Kermit talking to C-Kermit with the same window,
// packet length and check in the same run. Reports MB/s for each and the
// ratio (C-Kermit's time / ours; the goal is at least 1.0).
#include <fstream>

#include "transfer_pair.h"

using namespace qw;
using namespace qw::bench;
using namespace qw::e2e;

namespace {

constexpr std::size_t kFileBytes = 20u << 20;
constexpr int kWindows = 27;
constexpr int kLength = 1000;

std::string Settings() {
    const std::string len = std::to_string(kLength);
    return "set carrier-watch off, set delay 0, set transfer mode manual, set file type binary, "
           "set file names literal, set file collision overwrite, set window " + std::to_string(kWindows) +
           ", set receive packet-length " + len + ", set send packet-length " + len + ", set block-check 3";
}

std::string Kermit(const std::string& action) { return "kermit -Y -q -C '" + Settings() + ", " + action + "'"; }

// C-Kermit to C-Kermit, each on a pseudo-terminal of its own that is its
// controlling terminal. socat takes commas for its own, so the commands go
// in a command file.
double KermitPair(TransferSession& t) {
    auto script = [&](const std::string& name, const std::string& action) {
        std::string text = Settings() + ", " + action + ", exit";
        for (std::size_t i; (i = text.find(", ")) != std::string::npos;) text.replace(i, 2, "\n");
        std::ofstream(t.dir.File(name)) << text << "\n";
        return "EXEC:\"kermit " + t.dir.File(name) + " -Y -q\",pty,raw,echo=0,setsid,ctty";
    };
    return PeerPair(t, script("send.ksc", "send " + t.peerDir + "/data.bin"), script("receive.ksc", "receive"));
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

bool HaveKermit(benchmark::State& state) {
    if (!FindProgram("kermit").empty() && !FindProgram("socat").empty()) return true;
    state.SkipWithError("needs C-Kermit (ckermit) and socat");
    return false;
}

void KermitReceive(benchmark::State& state) {
    if (!HaveKermit(state)) return;
    Compare(state, kFileBytes, 31, "ckermit", KermitPair, [](TransferSession& t) {
        return OurTransfer(t, Kermit("send data.bin, exit"), false, Ours(""));
    });
}

void KermitSend(benchmark::State& state) {
    if (!HaveKermit(state)) return;
    Compare(state, kFileBytes, 32, "ckermit", KermitPair, [](TransferSession& t) {
        return OurTransfer(t, Kermit("receive, exit"), true, Ours(t.peerDir + "/data.bin"));
    });
}

}  // namespace

BENCHMARK(KermitReceive)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(KermitSend)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
