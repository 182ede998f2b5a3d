#pragma once
// Starting and stopping real peers on 127.0.0.1 for end-to-end tests.
#include <string>
#include <vector>

namespace qw::e2e {

// A free TCP port on 127.0.0.1, below the ephemeral range (0 when none is free).
int FreePort();

// A temporary folder, removed with everything in it when destroyed.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
    std::string File(const std::string& name) const { return path + "/" + name; }
};

// A child process; stopped (SIGTERM, then SIGKILL) when destroyed.
struct Peer {
    Peer() = default;
    ~Peer() { Stop(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    // Starts argv[0] (searched on PATH) with its output sent to logFile.
    bool Start(const std::vector<std::string>& argv, const std::string& logFile = "/dev/null");
    void Stop();
    bool Running();
    int pid = -1;
};

// Waits until something accepts connections on 127.0.0.1:port.
bool WaitForPort(int port, int timeoutMs = 10000);
// The full path of a program, or empty when it is not installed.
std::string FindProgram(const std::string& name);
bool IsRoot();
// Starts a private X server (Xvfb) that picks its own display number; on
// success `display` is ":N" and the server accepts connections.
bool StartXServer(Peer& peer, const std::string& logFile, std::string& display,
               const std::string& screen = "1280x1024x24");
// Runs a shell command and returns its exit status.
int Shell(const std::string& command);

}  // namespace qw::e2e
