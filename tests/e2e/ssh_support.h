#pragma once
// Shared pieces of the SSH end-to-end tests: a throwaway login, a private
// sshd, and a loop that drives the client engine over a real socket.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/headless/headless_services.h"
#include "ssh/ssh_client.h"
#include "program_run.h"
#include "support/peers.h"

namespace qw::e2e {

constexpr const char* kSshUser = "qwsshtest";
constexpr const char* kSshPassword = "Quill-test-pw-7";

// Makes the throwaway user with its password (root only).
inline bool EnsureSshUser() {
    std::string cmd = std::string("id ") + kSshUser + " >/dev/null 2>&1 || useradd -m -s /bin/sh " + kSshUser +
                      " >/dev/null 2>&1; echo '" + kSshUser + ":" + kSshPassword + "' | chpasswd";
    return Shell(cmd) == 0;
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A private sshd on 127.0.0.1 with its own host key and configuration.
struct Sshd {
    TempDir dir;
    Peer peer;
    int port = 0;
    std::string authorizedKeys;
    // `hostKeyType` is an ssh-keygen type ("ed25519", "dsa" ...); `extra`
    // adds to (or overrides) the configuration.
    bool Start(const std::string& hostKeyType = "ed25519", const std::string& extra = "") {
        port = FreePort();
        std::string key = dir.File("host_" + hostKeyType);
        std::string bits = hostKeyType == "dsa" ? " -b 1024" : "";
        if (Shell("ssh-keygen -q -N '' -t " + hostKeyType + bits + " -f " + key) != 0) return false;
        authorizedKeys = dir.File("authorized_keys");
        WriteText(authorizedKeys, "");
        Shell("chmod 644 " + authorizedKeys);
        // sshd takes the first value it reads for an option, so `extra` comes first.
        std::string conf = extra + "ListenAddress 127.0.0.1\nPort " + std::to_string(port) + "\nHostKey " + key +
                           "\nPidFile " + dir.File("sshd.pid") + "\nAuthorizedKeysFile " + authorizedKeys +
                           "\nStrictModes no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                           "UsePAM yes\nPermitRootLogin no\nAllowUsers " + kSshUser + "\n";
        WriteText(dir.File("sshd_config"), conf);
        Shell("mkdir -p /run/sshd");
        if (!peer.Start({"/usr/sbin/sshd", "-D", "-e", "-f", dir.File("sshd_config")}, dir.File("sshd.log")))
            return false;
        return WaitForPort(port, 10000);
    }
    void Authorize(const std::string& publicKeyLine) {
        std::ofstream(authorizedKeys, std::ios::app) << publicKeyLine << "\n";
    }
    std::string Log() {
        std::ifstream f(dir.File("sshd.log"));
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

// Answers the login questions from queues; an empty queue cancels.
struct QueuePrompts final : ssh::SshPrompts {
    std::deque<std::string> users, passwords, passphrases;
    int asked = 0;
    static std::optional<std::string> Take(std::deque<std::string>& q) {
        if (q.empty()) return std::nullopt;
        std::string v = q.front();
        q.pop_front();
        return v;
    }
    std::optional<std::string> UserName() override { ++asked; return Take(users); }
    bool LoginAndPassword(std::string& user, std::string& password) override {
        ++asked;
        if (user.empty()) {
            auto u = Take(users);
            if (!u) return false;
            user = *u;
        }
        auto p = Take(passwords);
        if (!p) return false;
        password = *p;
        return true;
    }
    std::optional<std::string> Password(std::string_view) override { ++asked; return Take(passwords); }
    std::optional<std::string> Passphrase(std::string_view) override { ++asked; return Take(passphrases); }
};

inline int ConnectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Moves bytes between a socket and the engine, as the connection layer does.
struct SshLink {
    int fd = -1;
    ssh::SshClient* client = nullptr;
    std::string screen;  // everything the engine handed to the screen
    bool eof = false;

    ~SshLink() {
        if (fd >= 0) close(fd);
    }
    // One turn: write what is pending, wait up to `ms` for input, feed it.
    void Turn(int ms) {
        const ssh::Bytes& out = client->PendingWire();
        if (!out.empty()) {
            ssize_t n = send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            if (n > 0) client->ConsumeWire(size_t(n));
        }
        pollfd p{fd, short(POLLIN | (client->PendingWire().empty() ? 0 : POLLOUT)), 0};
        if (!eof && poll(&p, 1, ms) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            uint8_t buf[65536];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n > 0) client->ReceiveWire(buf, size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                eof = true;
                client->WireClosed();
            }
        }
        client->Poll();
        uint8_t buf[65536];
        size_t got;
        while ((got = client->ReadHost(buf, sizeof buf)) > 0) screen.append(reinterpret_cast<char*>(buf), got);
    }
    // Runs until `done` holds, the session closes, or the time runs out.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
        auto& clock = platform::SystemClock();
        uint64_t end = clock.MonotonicMillis() + uint64_t(timeoutMs);
        while (clock.MonotonicMillis() < end) {
            if (done()) return true;
            if (client->Closed() && client->PendingWire().empty()) return done();
            Turn(20);
        }
        return done();
    }
    void Type(const std::string& text) { client->Send(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
};

// A client logged in over a loopback socket, with its trace collected.
struct SshSession {
    std::unique_ptr<ssh::SshClient> client;
    SshLink link;
    std::string trace;

    bool Await(const std::string& text, int ms = 15000) {
        return link.RunUntil([&] { return link.screen.find(text) != std::string::npos; }, ms);
    }
};

// Options for a login on 127.0.0.1 with automatic login and a private
// host-key store that takes the server's key on first sight.
inline ssh::SshOptions LoopbackOptions(int port, const std::string& user, const std::string& term, int columns,
                                       int rows, const std::string& hostKeyFile) {
    ssh::SshOptions o;
    o.host = "127.0.0.1";
    o.port = port;
    o.userName = user;
    o.autoLogin = true;
    o.termName = term;
    o.columns = columns;
    o.rows = rows;
    o.acceptNewHostKey = true;
    o.hostKeyFile = hostKeyFile;
    o.loginTimeoutMs = 20000;
    return o;
}

// Connects and runs the login until the shell runs or the login ends.
inline std::unique_ptr<SshSession> SshLogin(const ssh::SshOptions& o, ssh::SshPrompts* prompts,
                                            platform::Dialogs* dialogs = nullptr) {
    auto s = std::make_unique<SshSession>();
    s->client = std::make_unique<ssh::SshClient>(o, prompts, dialogs, platform::SystemClock(),
                                                 [p = s.get()](std::string_view t) { p->trace += std::string(t) + "\n"; });
    s->link.fd = ConnectLoopback(o.port);
    s->link.client = s->client.get();
    s->client->Start();
    s->link.RunUntil([&] { return s->client->Running(); }, 20000);
    return s;
}

// What `ssh-keygen -l -f` shows of a public key file, without the comment:
// "256 SHA256:... (ED25519)" ("" when it fails).
inline std::string KeygenFingerprint(const std::string& publicKeyFile) {
    std::string cmd = "ssh-keygen -l -f " + publicKeyFile;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    char line[1024] = "";
    if (!p || !fgets(line, sizeof line, p.get())) return "";
    std::istringstream in(line);
    std::vector<std::string> w(std::istream_iterator<std::string>(in), {});
    return w.size() < 3 ? "" : w[0] + " " + w[1] + " " + w.back();
}

}  // namespace qw::e2e
