#pragma once
// A whole program on a pseudo-terminal of its own, as a terminal would run
// it, with everything it writes read and thrown away: the time from its
// start to its exit.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace qw::bench {

struct PtyRun {
    double seconds = -1;  // negative: it did not start or ran out of time
    int status = -1;      // its exit status
};

// Runs argv (argv[0] searched on PATH) with `env` ("NAME=value") added, on
// an 80 x 24 pseudo-terminal, for at most timeoutSeconds.
inline PtyRun RunOnPty(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                       double timeoutSeconds = 300) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int master = -1;
    winsize ws{24, 80, 0, 0};
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> v;
        for (const std::string& a : argv) v.push_back(const_cast<char*>(a.c_str()));
        v.push_back(nullptr);
        execvp(v[0], v.data());
        _exit(127);
    }
    PtyRun r;
    if (pid < 0) return r;
    static char sink[1 << 16];
    bool late = false;
    // Until the last writer closes the terminal (EOF or EIO on the master).
    for (;;) {
        if (std::chrono::duration<double>(Clock::now() - start).count() > timeoutSeconds) {
            late = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 200) == 0) continue;
        if (read(master, sink, sizeof sink) <= 0) break;
    }
    int st = 0;
    waitpid(pid, &st, 0);
    close(master);
    if (late) return r;
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The data of the end-to-end runs over SSH and telnet: text without line
// ends (so that the far side's terminal passes it unchanged), then a line
// with the end marker on which our program ends.
inline constexpr size_t kEndToEndBytes = 200u * 1000 * 1000;
inline constexpr char kEndToEndMarker[] = "END-OF-DATA";

inline bool WriteEndToEndData(const std::string& path) {
    const std::string cmd = "head -c 150000000 /dev/zero | base64 -w 0 | head -c " + std::to_string(kEndToEndBytes) +
                            " > '" + path + "'";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace qw::bench
