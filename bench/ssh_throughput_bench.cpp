// 200 MB over SSH to loopback, end to end: the whole program (without a
// window, its emulation and all) against OpenSSH's `ssh -tt`, each on a
// pseudo-terminal of its own that is read and discarded, from process start
// to exit, login included. The same private sshd serves both with the same
// cipher and the same forced command (cat of the file, then an end marker
// on which our program ends; ssh ends with the command); both log in with
// the same password through the same SSH_ASKPASS program. Several runs
// each, interleaved: MB/s as the median with the lowest and highest, and
// the ratio of the medians (QW_BENCH_RUNS sets the runs, QW_BENCH_OTHER=PATH
// adds another build of the program). Needs root (a throwaway login for sshd).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "pty_run.h"
#include "ssh_support.h"

using namespace qw::e2e;
using qw::bench::Figures;
using qw::bench::RunOnPty;

namespace {

constexpr size_t kFileBytes = qw::bench::kEndToEndBytes;
constexpr const char* kEnd = qw::bench::kEndToEndMarker;

struct Cipher {
    const char* name;
    const char* config;
};

}  // namespace

int main() {
    if (!IsRoot()) {
        std::printf("ssh_throughput: skipped: needs root (a throwaway login for sshd)\n");
        return 0;
    }
    if (FindProgram("ssh").empty() || FindProgram("/usr/sbin/sshd").empty()) {
        std::printf("ssh_throughput: skipped: OpenSSH is not installed (openssh-client, openssh-server)\n");
        return 0;
    }
    EnsureSshUser();
    TempDir dir;
    const std::string file = dir.File("data.txt"), askpass = dir.File("askpass.sh"), cfg = dir.File("cfg");
    if (!qw::bench::WriteEndToEndData(file) || Shell("chmod 644 " + file + " && chmod 755 " + dir.path) != 0) {
        std::printf("ssh_throughput: cannot write the data file\n");
        return 1;
    }
    WriteText(askpass, "#!/bin/sh\necho '" + std::string(kSshPassword) + "'\n");
    chmod(askpass.c_str(), 0755);
    mkdir(cfg.c_str(), 0700);
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + cfg, "SSH_ASKPASS=" + askpass,
                                          "SSH_ASKPASS_REQUIRE=force"};
    const std::string command = "ForceCommand cat " + file + "; echo; echo " + kEnd + "\n";
    const Cipher ciphers[] = {
        {"aes128-ctr hmac-sha2-256", "Ciphers aes128-ctr\nMACs hmac-sha2-256\n"},
        {"chacha20-poly1305", "Ciphers chacha20-poly1305@openssh.com\n"},
    };
    const int runs = qw::bench::Runs(3);
    // Another build of the program in the same run (QW_BENCH_OTHER=PATH).
    const char* other = std::getenv("QW_BENCH_OTHER");
    std::printf("SSH, %zu MB end to end, whole processes on a pseudo-terminal, %d runs: MB/s median [low-high]\n",
                kFileBytes / 1000000, runs);
    std::printf("%-26s %-22s %-22s %s\n", "cipher", "quillwin", "ssh -tt", "quillwin / ssh");
    for (const Cipher& c : ciphers) {
        Sshd sshd;
        if (!sshd.Start("ed25519", std::string(c.config) + command)) {
            std::printf("%-26s sshd did not start\n", c.name);
            continue;
        }
        const std::string port = std::to_string(sshd.port);
        Figures ours, theirs, others;
        std::string failed;
        auto runOurs = [&](const char* program) {
            return RunOnPty({program, "--headless", "--accept-new-host-key", std::string("--exit-on=") + kEnd, "NONE",
                             std::string("(USER=") + kSshUser + ")", "SSH://127.0.0.1", port},
                            env);
        };
        for (int r = 0; r < runs; ++r) {
            const auto q = runOurs(QW_QUILLWIN);
            if (other && *other) {
                const auto b = runOurs(other);
                if (b.seconds > 0 && b.status == 0) others.Add(kFileBytes / 1e6 / b.seconds);
            }
            const auto o = RunOnPty({"ssh", "-q", "-tt", "-p", port, "-o", "StrictHostKeyChecking=no", "-o",
                                     "UserKnownHostsFile=/dev/null", "-o", "PubkeyAuthentication=no", "-o",
                                     "NumberOfPasswordPrompts=1", std::string(kSshUser) + "@127.0.0.1"},
                                    env);
            if (q.seconds > 0 && q.status == 0) ours.Add(kFileBytes / 1e6 / q.seconds);
            else failed += " quillwin (status " + std::to_string(q.status) + ")";
            if (o.seconds > 0 && o.status == 0) theirs.Add(kFileBytes / 1e6 / o.seconds);
            else failed += " ssh (status " + std::to_string(o.status) + ")";
        }
        std::printf("%-26s %-22s %-22s %.2fx\n", c.name, ours.Text("%.0f").c_str(), theirs.Text("%.0f").c_str(),
                    ours.Empty() || theirs.Empty() ? 0.0 : ours.Median() / theirs.Median());
        if (!others.Empty()) std::printf("  other build: %s MB/s\n", others.Text("%.0f").c_str());
        if (!failed.empty()) std::printf("  failed runs:%s\n%s\n", failed.c_str(), sshd.Log().c_str());
    }
    std::printf("goal: quillwin / ssh at least 1 (level with OpenSSH)\n");
    return 0;
}
