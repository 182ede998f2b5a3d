// YMODEM-1K of a 20 MB file over a pseudo-terminal: this program's receiver
// against lrzsz's sb, and its sender against lrzsz's rb, each beside lrzsz's
// own sb and rb in the same run. ZMODEM receives of 100 MB from sz, over a
// pseudo-terminal and over SSH to a private sshd on 127.0.0.1, beside rz
// receiving from sz the same way, and a send of 100 MB to rz on a
// pseudo-terminal beside sz's. Reports MB/s for each and the ratio
// (ours / lrzsz; the goal is at least 1.0).
#include <benchmark/benchmark.h>

#include <chrono>

#include "ssh/ssh_connection.h"
#include "ssh_support.h"
#include "transfer_session.h"

using namespace qw;
using namespace qw::e2e;

namespace {

constexpr std::size_t kFileBytes = 20u << 20;
constexpr std::size_t kZmodemBytes = 100u << 20;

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

void Report(benchmark::State& state, double ours, double theirs, std::size_t bytes = kFileBytes) {
    if (ours <= 0 || theirs <= 0) {
        state.SkipWithError("a transfer failed");
        return;
    }
    const double mb = double(bytes) / 1e6;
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

// sz to rz, sz behind the socat address `sender`: seconds, or -1 when it failed.
double ZmodemPair(TransferSession& t, const std::string& sender) {
    Shell("rm -f '" + t.downloads + "/data.bin'");
    const auto start = std::chrono::steady_clock::now();
    const int rc = Shell("cd '" + t.downloads + "' && socat " + sender + " EXEC:'rz -q' 2>/dev/null");
    const double s = Seconds(std::chrono::steady_clock::now() - start);
    const bool ok = rc == 0 && SameFiles(t.peerDir + "/data.bin", t.downloads + "/data.bin");
    Shell("rm -f '" + t.downloads + "/data.bin'");
    return ok ? s : -1;
}

// lrzsz's pair, and this program's receiver from sz or its sender to rz.
void ZmodemPty(benchmark::State& state, bool send, unsigned seed) {
    if (FindProgram("sz").empty() || FindProgram("socat").empty()) return state.SkipWithError("needs lrzsz and socat");
    TransferSession t;
    MakeFile(t.peerDir + "/data.bin", kZmodemBytes, seed);
    for (auto _ : state) {
        const double theirs = ZmodemPair(t, "EXEC:'sz -q " + t.peerDir + "/data.bin',pty,raw,echo=0");
        double mine = -1;
        if (send ? t.StartPeer("rz -q", t.downloads) : t.StartPeer("sz -q data.bin")) {
            const auto start = std::chrono::steady_clock::now();
            const transfer::TransferOutcome r =
                t.Run(send, transfer::kZmodem, send ? t.peerDir + "/data.bin" : std::string());
            mine = Seconds(std::chrono::steady_clock::now() - start);
            t.Finish();
            if (r.result != "00" || !SameFiles(t.peerDir + "/data.bin", t.downloads + "/data.bin")) mine = -1;
        }
        state.SetIterationTime(mine > 0 ? mine : 1);
        Report(state, mine, theirs, kZmodemBytes);
    }
}
void ZmodemReceivePty(benchmark::State& state) { ZmodemPty(state, false, 23); }
void ZmodemSendPty(benchmark::State& state) { ZmodemPty(state, true, 25); }

// Over SSH: OpenSSH's client runs sz on the server for rz here; this program
// logs in over its own SSH connection and receives from the same sz.
void ZmodemReceiveSsh(benchmark::State& state) {
    if (FindProgram("sz").empty() || FindProgram("ssh").empty()) return state.SkipWithError("needs lrzsz and ssh");
    if (!IsRoot() || access("/usr/sbin/sshd", X_OK) != 0 || !EnsureSshUser())
        return state.SkipWithError("needs root and openssh-server (a throwaway login for sshd)");
    Sshd d;
    if (!d.Start()) return state.SkipWithError("sshd did not start");
    TransferSession t;
    Shell("chmod 755 '" + t.dir.path + "' '" + t.peerDir + "'");
    MakeFile(t.peerDir + "/data.bin", kZmodemBytes, 24);
    Shell("chmod 644 '" + t.peerDir + "/data.bin'");
    const std::string key = t.dir.File("id_ed25519");
    Shell("ssh-keygen -q -N '' -t ed25519 -f '" + key + "'");
    std::ifstream pub(key + ".pub");
    std::string line;
    std::getline(pub, line);
    d.Authorize(line);
    const std::string ssh = "ssh -q -i " + key + " -p " + std::to_string(d.port) +
                            " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes " +
                            kSshUser + "@127.0.0.1";

    TempDir config;
    QueuePrompts prompts;
    prompts.passwords = {kSshPassword};
    ssh::SshServices services;
    services.prompts = &prompts;
    services.hostKeyFile = ssh::HostKeyFileIn(config.path);
    services.acceptNewHostKey = true;
    comm::Connection& c = t.s.c;
    c.settings.kind = comm::kKindSsh;
    c.settings.hostName = "127.0.0.1:" + std::to_string(d.port);
    c.settings.lineDropPolicy = comm::kDropStay;
    c.settings.loginUser = kSshUser;
    ssh::RegisterSshProtocol(c, services);
    if (comm::OpenConnection(c, true) != comm::kOpened) return state.SkipWithError("no SSH login");
    for (auto _ : state) {
        const double theirs = ZmodemPair(t, "EXEC:\"" + ssh + " sz -q " + t.peerDir + "/data.bin\"");
        const std::size_t mark = t.s.transcript.size();
        comm::SendString(c, "cd '" + t.peerDir + "' && echo G''O && sz -q data.bin\r");
        double mine = -1;
        if (t.s.WaitFor("GO", 10000, mark)) {
            const auto start = std::chrono::steady_clock::now();
            const transfer::TransferOutcome r = t.Run(false, transfer::kZmodem, "");
            mine = Seconds(std::chrono::steady_clock::now() - start);
            if (r.result != "00" || !SameFiles(t.peerDir + "/data.bin", t.downloads + "/data.bin")) mine = -1;
        }
        state.SetIterationTime(mine > 0 ? mine : 1);
        Report(state, mine, theirs, kZmodemBytes);
    }
}

}  // namespace

BENCHMARK(YmodemReceive)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(YmodemSend)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ZmodemReceivePty)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ZmodemSendPty)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ZmodemReceiveSsh)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
