#include "platform/posix/console_dialogs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace qw::platform {
namespace {

// A secret line longer than this is cut (the rest of it is read and dropped).
constexpr size_t kMaxSecret = 1024;

void Wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

// The program as execve wants it: a name without "/" is looked up on PATH
// here, before the fork, where looking is still safe.
std::string ProgramPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t pos = 0; pos <= dirs.size();) {
        size_t end = dirs.find(':', pos);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(pos, end - pos);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        pos = end + 1;
    }
    return "";
}

// The terminal settings to put back if a signal ends the program while the
// echo is off.
int g_terminal = -1;
termios g_saved;

void RestoreTerminalAndDie(int sig) {
    if (g_terminal >= 0) tcsetattr(g_terminal, TCSANOW, &g_saved);
    signal(sig, SIG_DFL);
    raise(sig);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(size_t(n));
    }
}

SecretRoute CurrentRoute() {
    return ChooseSecretRoute(getenv("SSH_ASKPASS"), getenv("SSH_ASKPASS_REQUIRE"), isatty(0));
}

}  // namespace

SecretRoute ChooseSecretRoute(const char* askpass, const char* require, bool terminal) {
    std::string_view req = require ? require : "";
    if (askpass && *askpass && req != "never" && (req == "force" || req == "prefer" || !terminal))
        return SecretRoute::Askpass;
    return terminal ? SecretRoute::Terminal : SecretRoute::None;
}

std::optional<std::string> RunAskpass(const std::string& program, std::string_view prompt) {
    std::string path = ProgramPath(program);
    if (path.empty()) return std::nullopt;
    std::string arg0 = program, arg1(prompt);
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        dup2(out[1], 1);
        execve(path.c_str(), argv, environ);
        _exit(127);
    }
    close(out[1]);
    std::string answer;
    char buf[256];
    for (;;) {
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (answer.size() < kMaxSecret) answer.append(buf, std::min(size_t(n), kMaxSecret - answer.size()));
    }
    std::memset(buf, 0, sizeof buf);
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Wipe(answer);
        return std::nullopt;
    }
    size_t end = answer.find('\n');
    if (end != std::string::npos) {
        std::string line = answer.substr(0, end > 0 && answer[end - 1] == '\r' ? end - 1 : end);
        Wipe(answer);
        return line;
    }
    return answer;
}

std::optional<std::string> ReadSecretFromTerminal(int in, int out, std::string_view prompt) {
    termios saved;
    bool quiet = tcgetattr(in, &saved) == 0;
    struct sigaction old[std::size(kEndingSignals)];
    if (quiet) {
        g_saved = saved;
        g_terminal = in;
        struct sigaction sa {};
        sa.sa_handler = RestoreTerminalAndDie;
        sigemptyset(&sa.sa_mask);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &sa, &old[i]);
        termios t = saved;
        t.c_lflag &= tcflag_t(~(ECHO | ECHOE | ECHOK | ECHONL));
        t.c_lflag |= ICANON;
        tcsetattr(in, TCSAFLUSH, &t);
    }
    // The prompt comes once the echo is off: what is typed after it is
    // never shown.
    WriteAll(out, prompt);
    std::string line;
    bool gotAny = false, ended = false;
    for (;;) {
        char c;
        ssize_t n = read(in, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{in, POLLIN, 0};
            poll(&p, 1, -1);
            continue;
        }
        if (n <= 0) {
            ended = true;
            break;
        }
        gotAny = true;
        if (c == '\n' || c == '\r') break;
        if (line.size() < kMaxSecret) line += c;
    }
    if (quiet) {
        tcsetattr(in, TCSAFLUSH, &saved);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &old[i], nullptr);
        g_terminal = -1;
    }
    WriteAll(out, "\n");  // the Return typed was not echoed
    if (ended && !gotAny) return std::nullopt;
    return line;
}

void ConsoleDialogs::Message(std::string_view caption, std::string_view text) {
    std::fprintf(stderr, "%.*s: %.*s\n", int(caption.size()), caption.data(), int(text.size()), text.data());
}

int ConsoleDialogs::Ask(std::string_view caption, std::string_view text, const std::vector<std::string>&) {
    Message(caption, text);
    return -1;
}

int ConsoleDialogs::ChooseFromList(std::string_view title, const std::vector<std::string>&) {
    Message(title, "no choice can be made without a window");
    return -1;
}

bool ConsoleDialogs::CanAskSecret() const { return CurrentRoute() != SecretRoute::None; }

std::optional<std::string> ConsoleDialogs::AskSecret(std::string_view, std::string_view prompt) {
    switch (CurrentRoute()) {
    case SecretRoute::Askpass: return RunAskpass(getenv("SSH_ASKPASS"), prompt);
    case SecretRoute::Terminal: {
        // The prompt goes to the terminal itself, also when the standard
        // error is sent elsewhere.
        int tty = open("/dev/tty", O_WRONLY | O_CLOEXEC);
        auto answer = ReadSecretFromTerminal(0, tty >= 0 ? tty : 2, std::string(prompt) + " ");
        if (tty >= 0) close(tty);
        return answer;
    }
    case SecretRoute::None: break;
    }
    return std::nullopt;
}

}  // namespace qw::platform
