// `cat` of a 200 MB file over SSH to loopback, with this client and with
// OpenSSH's ssh in the same run and with the same cipher. Reports MB/s for
// both and their ratio. Needs root (a throwaway login for a private sshd).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "ssh_support.h"

using namespace qw;
using namespace qw::e2e;

namespace {

constexpr size_t kFileBytes = 200u * 1000 * 1000;

struct Setup {
    Sshd sshd;
    TempDir dir;
    std::string file, key;
    std::string error;
};

std::unique_ptr<Setup> Prepare(const std::string& serverCrypto) {
    auto s = std::make_unique<Setup>();
    if (!IsRoot()) {
        s->error = "needs root (a throwaway login for sshd)";
        return s;
    }
    EnsureSshUser();
    s->key = s->dir.File("id_ed25519");
    s->file = s->dir.File("data.txt");
    // Text without line ends, so the remote terminal passes it unchanged.
    if (Shell("ssh-keygen -q -N '' -t ed25519 -f " + s->key) != 0 ||
        Shell("head -c 150000000 /dev/zero | base64 -w 0 | head -c " + std::to_string(kFileBytes) + " > " + s->file +
              " && chmod 644 " + s->file) != 0 ||
        !s->sshd.Start("ed25519", serverCrypto)) {
        s->error = "could not prepare sshd";
        return s;
    }
    std::ifstream pub(s->key + ".pub");
    std::string line;
    std::getline(pub, line);
    s->sshd.Authorize(line);
    return s;
}

// Seconds for this client to receive the whole file.
double RunQuill(Setup& s) {
    ssh::SshOptions o;
    o.host = "127.0.0.1";
    o.port = s.sshd.port;
    o.userName = kSshUser;
    o.autoLogin = true;
    o.keyFile = s.key;
    o.acceptNewHostKey = true;
    o.hostKeyFile = s.dir.File("SshHostKeys");
    QueuePrompts prompts;
    ssh::SshClient client(o, &prompts, nullptr, platform::SystemClock(), nullptr);
    SshLink link;
    link.fd = ConnectLoopback(o.port);
    link.client = &client;
    client.Start();
    if (!link.RunUntil([&] { return client.Running(); }, 20000)) return -1;
    link.Type("stty raw -echo; echo START-OF-DATA; cat " + s.file + "; echo END-OF-DATA; exit\n");
    if (!link.RunUntil([&] { return link.screen.find("START-OF-DATA\n") != std::string::npos ||
                                    link.screen.find("START-OF-DATA\r\n") != std::string::npos; }, 20000))
        return -1;
    auto t0 = std::chrono::steady_clock::now();
    size_t got = 0;
    std::string tail;
    uint8_t buf[1 << 18];
    while (true) {
        const ssh::Bytes& out = client.PendingWire();
        if (!out.empty()) {
            ssize_t n = send(link.fd, out.data(), out.size(), MSG_NOSIGNAL);
            if (n > 0) client.ConsumeWire(size_t(n));
        }
        pollfd p{link.fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) return -1;
        ssize_t n = recv(link.fd, buf, sizeof buf, 0);
        if (n <= 0) return -1;
        client.ReceiveWire(buf, size_t(n));
        size_t k;
        while ((k = client.ReadHost(buf, sizeof buf)) > 0) {
            got += k;
            tail.append(reinterpret_cast<char*>(buf) + (k > 64 ? k - 64 : 0), std::min<size_t>(k, 64));
            if (tail.size() > 128) tail.erase(0, tail.size() - 128);
        }
        if (tail.find("END-OF-DATA") != std::string::npos) break;
        if (client.Closed()) return -1;
    }
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    return got >= kFileBytes ? d.count() : -1;
}

// OpenSSH's time for the same command, less the time of its login (a run
// of the same command without the cat), so both figures count the data only.
double RunOpenSsh(Setup& s) {
    auto timed = [&](const std::string& remote) {
        std::string cmd = "ssh -q -tt -i " + s.key + " -p " + std::to_string(s.sshd.port) +
                          " -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null " +
                          kSshUser + "@127.0.0.1 '" + remote + "' > /dev/null";
        auto t0 = std::chrono::steady_clock::now();
        if (Shell(cmd) != 0) return -1.0;
        std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        return d.count();
    };
    double login = timed("stty raw -echo");
    double whole = timed("stty raw -echo; cat " + s.file);
    return login < 0 || whole < 0 ? -1 : whole - login;
}

void Throughput(benchmark::State& state, const std::string& serverCrypto) {
    auto s = Prepare(serverCrypto);
    if (!s->error.empty()) {
        state.SkipWithError(s->error.c_str());
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = RunQuill(*s);
        theirs = RunOpenSsh(*s);
        if (ours <= 0 || theirs <= 0) {
            state.SkipWithError("a transfer failed");
            return;
        }
        state.SetIterationTime(ours);
    }
    double mb = double(kFileBytes) / 1e6;
    state.counters["quill_MBps"] = mb / ours;
    state.counters["openssh_MBps"] = mb / theirs;
    state.counters["ratio"] = theirs / ours;
}

}  // namespace

BENCHMARK_CAPTURE(Throughput, aes128_ctr_hmac_sha2_256, std::string("Ciphers aes128-ctr\nMACs hmac-sha2-256\n"))
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Throughput, chacha20_poly1305, std::string("Ciphers chacha20-poly1305@openssh.com\n"))
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
