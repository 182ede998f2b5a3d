#include "support/peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace qw::e2e {

namespace {

// Binds (listen) or connects a fresh socket to 127.0.0.1:port; true when
// that worked. The socket is closed again.
bool TryLoopback(int port, bool listen) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    auto* sa = reinterpret_cast<sockaddr*>(&a);
    bool ok = (listen ? bind(fd, sa, sizeof a) : connect(fd, sa, sizeof a)) == 0;
    close(fd);
    return ok;
}

}  // namespace

// Ports come from below the kernel's ephemeral range, so neither another
// test's bind to port 0 nor the source port of an outgoing connection can
// take one between this call and the peer's own bind. Each test program
// starts at its own pseudo-random place and never hands out a port twice.
int FreePort() {
    constexpr int kFirst = 20000, kCount = 12000;
    static unsigned next = [] {
        auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return unsigned(getpid()) * 2654435761u ^ unsigned(now);
    }();
    for (int tries = 0; tries < kCount; ++tries) {
        next = next * 1103515245u + 12345u;
        int port = kFirst + int((next >> 8) % kCount);
        static std::vector<bool> given(kCount);
        if (given[size_t(port - kFirst)]) continue;
        given[size_t(port - kFirst)] = true;
        if (TryLoopback(port, true)) return port;
    }
    return 0;
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/quillwin-e2e-XXXXXX";
    char* p = mkdtemp(tmpl);
    path = p ? p : "/tmp";
    chmod(path.c_str(), 0755);
}

TempDir::~TempDir() {
    std::error_code ec;
    if (path != "/tmp") std::filesystem::remove_all(path, ec);
}

bool Peer::Start(const std::vector<std::string>& argv, const std::string& logFile) {
    if (argv.empty()) return false;
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        setpgid(0, 0);
        int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    pid = child;
    return true;
}

bool Peer::Running() {
    if (pid <= 0) return false;
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

void Peer::Stop() {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != 0) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

bool WaitForPort(int port, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (TryLoopback(port, false)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = getenv("PATH");
    std::string dirs = std::string(path ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

bool IsRoot() { return geteuid() == 0; }

int Shell(const std::string& command) {
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool StartXServer(Peer& peer, const std::string& logFile, std::string& display,
               const std::string& screen) {
    if (!peer.Start({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, logFile))
        return false;
    // The server writes its display number once it accepts connections.
    for (int i = 0; i < 200 && peer.Running(); ++i) {
        std::ifstream in(logFile);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                display = ":" + line;
                return true;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace qw::e2e
