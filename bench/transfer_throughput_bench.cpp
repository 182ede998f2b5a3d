// YMODEM-1K of a 20 MB file over a pseudo-terminal: this program's receiver
// against lrzsz's sb, and its sender against lrzsz's rb, each beside lrzsz's
// own sb and rb in the same run. ZMODEM receives of 100 MB from sz, over a
// pseudo-terminal and over SSH to a private sshd on 127.0.0.1, beside rz
// receiving from sz the same way, and a send of 100 MB to rz on a
// pseudo-terminal beside sz's. Reports MB/s for each and the ratio
// (ours / lrzsz; the goal is at least 1.0).
#include <fstream>

#include "ssh/ssh_connection.h"
#include "ssh_support.h"
#include "transfer_pair.h"

using namespace qw;
using namespace qw::bench;
using namespace qw::e2e;

namespace {

constexpr std::size_t kFileBytes = 20u << 20;
constexpr std::size_t kZmodemBytes = 100u << 20;

transfer::TransferRequest Request(uint8_t protocol, const std::string& file) {
    return transfer::ParseTransferArguments(protocol, file, transfer::TransferSettings{});
}

bool HaveLrzsz(benchmark::State& state, const char* program) {
    if (!FindProgram(program).empty() && !FindProgram("socat").empty()) return true;
    state.SkipWithError("needs lrzsz and socat");
    return false;
}

// lrzsz to lrzsz: sb on a pseudo-terminal, rb behind socat (a receiver on a
// terminal line would obey XON/XOFF bytes in the data).
double YmodemPair(TransferSession& t) {
    return PeerPair(t, "EXEC:'sb -q " + t.peerDir + "/data.bin',pty,raw,echo=0", "EXEC:'rb -q'");
}

void YmodemReceive(benchmark::State& state) {
    if (!HaveLrzsz(state, "sb")) return;
    Compare(state, kFileBytes, 21, "lrzsz", YmodemPair, [](TransferSession& t) {
        return OurTransfer(t, "sb -q data.bin", false, Request(transfer::kYmodem, ""));
    });
}

void YmodemSend(benchmark::State& state) {
    if (!HaveLrzsz(state, "sb")) return;
    Compare(state, kFileBytes, 22, "lrzsz", YmodemPair, [](TransferSession& t) {
        return OurTransfer(t, "socat STDIO,raw,echo=0 EXEC:'rb -q'", true,
                           Request(transfer::kYmodem, t.peerDir + "/data.bin"));
    });
}

// sz to rz, sz behind the socat address `sender`.
double ZmodemPair(TransferSession& t, const std::string& sender) { return PeerPair(t, sender, "EXEC:'rz -q'"); }

// lrzsz's pair, and this program's receiver from sz or its sender to rz.
void ZmodemPty(benchmark::State& state, bool send, unsigned seed) {
    if (!HaveLrzsz(state, "sz")) return;
    Compare(
        state, kZmodemBytes, seed, "lrzsz",
        [](TransferSession& t) { return ZmodemPair(t, "EXEC:'sz -q " + t.peerDir + "/data.bin',pty,raw,echo=0"); },
        [send](TransferSession& t) {
            return OurTransfer(t, send ? "rz -q" : "sz -q data.bin", send,
                               Request(transfer::kZmodem, send ? t.peerDir + "/data.bin" : std::string()));
        });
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
        const double mine = t.s.WaitFor("GO", 10000, mark) ? TimedArrival(t, [&] {
            return t.Run(false, transfer::kZmodem, "").result == "00";
        })
                                                          : -1;
        state.SetIterationTime(mine > 0 ? mine : 1);
        Report(state, mine, theirs, kZmodemBytes, "lrzsz");
    }
}

}  // namespace

BENCHMARK(YmodemReceive)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(YmodemSend)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ZmodemReceivePty)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ZmodemSendPty)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ZmodemReceiveSsh)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
