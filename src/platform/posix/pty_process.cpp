#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/net_errors.h"
#include "platform/pty_process.h"
#include "platform/socket.h"

namespace qw::platform {
namespace {

std::string LoginShell() {
    if (const char* sh = getenv("SHELL"); sh && *sh && access(sh, X_OK) == 0) return sh;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_shell && *pw->pw_shell && access(pw->pw_shell, X_OK) == 0)
        return pw->pw_shell;
    return "/bin/sh";
}

class PosixPtyProcess final : public PtyProcess {
public:
    PosixPtyProcess(int master, pid_t pid) : master_(master), pid_(pid) {}
    ~PosixPtyProcess() override { Close(); }

    int Fd() const override { return master_; }
    int Pid() const override { return int(pid_); }

    long Read(uint8_t* buf, size_t n, int* error) override {
        ssize_t r = ::read(master_, buf, n);
        if (r < 0) {
            // Linux reports the closed slave side as EIO: the child has gone.
            if (errno == EIO) return 0;
            *error = posix::NetErrorFromErrno(errno);
        }
        return long(r);
    }

    long Write(const uint8_t* data, size_t n, int* error) override {
        ssize_t r = ::write(master_, data, n);
        if (r < 0) *error = errno == EIO ? net_error::kShutdown : posix::NetErrorFromErrno(errno);
        return long(r);
    }

    bool Resize(int rows, int columns) override {
        if (master_ < 0) return false;
        winsize ws{};
        ws.ws_row = (unsigned short)rows;
        ws.ws_col = (unsigned short)columns;
        return ioctl(master_, TIOCSWINSZ, &ws) == 0;
    }

    void Close() override {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
        if (pid_ <= 0) return;
        // Closing the master hangs up the child's session; give it a moment
        // to leave on its own, then make sure.
        kill(-pid_, SIGHUP);
        for (int i = 0; i < 50; ++i) {
            int status;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || (r < 0 && errno != EINTR)) {
                if (r == pid_ && WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
                pid_ = -1;
                return;
            }
            usleep(10000);
        }
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

    int ExitStatus() const override { return exitStatus_; }

private:
    int master_;
    pid_t pid_;
    int exitStatus_ = -1;
};

}  // namespace

std::unique_ptr<PtyProcess> StartPtyProcess(const PtyRequest& request, std::string* error) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        *error = std::string("pseudo-terminal unavailable: ") + std::strerror(errno);
        if (master >= 0) close(master);
        return nullptr;
    }
    char slaveName[128];
    if (ptsname_r(master, slaveName, sizeof slaveName) != 0) {
        *error = std::string("pseudo-terminal unavailable: ") + std::strerror(errno);
        close(master);
        return nullptr;
    }
    winsize ws{};
    ws.ws_row = (unsigned short)(request.rows > 0 ? request.rows : 24);
    ws.ws_col = (unsigned short)(request.columns > 0 ? request.columns : 80);

    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are made.
    std::string shell = request.commandLine.empty() ? LoginShell() : std::string("/bin/sh");
    std::string arg0 = shell.substr(shell.rfind('/') + 1);
    std::vector<std::string> args{arg0};
    if (!request.commandLine.empty()) {
        args.push_back("-c");
        args.push_back(request.commandLine);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child's environment is built here too: setenv after fork may take
    // a lock another thread (the name resolver) held when the fork came.
    std::string termEnv = "TERM=" + request.term;
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e)
        if (request.term.empty() || std::strncmp(*e, "TERM=", 5) != 0) envp.push_back(*e);
    if (!request.term.empty()) envp.push_back(termEnv.data());
    envp.push_back(nullptr);

    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        *error = std::string("cannot start the program: ") + std::strerror(errno);
        close(master);
        return nullptr;
    }
    pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("cannot start the program: ") + std::strerror(errno);
        close(master);
        close(errPipe[0]);
        close(errPipe[1]);
        return nullptr;
    }
    if (pid == 0) {
        setsid();
        int slave = open(slaveName, O_RDWR);
        if (slave < 0) _exit(126);
        ioctl(slave, TIOCSCTTY, 0);
        ioctl(slave, TIOCSWINSZ, &ws);
        if (request.erase || request.utf8) {
            termios t;
            if (tcgetattr(slave, &t) == 0) {
                if (request.erase) t.c_cc[VERASE] = cc_t(request.erase);
                if (request.utf8) t.c_iflag |= IUTF8;
                tcsetattr(slave, TCSANOW, &t);
            }
        }
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (slave > 2) close(slave);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGCHLD, SIG_DFL);
        execve(shell.c_str(), argv.data(), envp.data());
        int e = errno;
        ssize_t w = write(errPipe[1], &e, sizeof e);
        (void)w;
        _exit(127);
    }
    close(errPipe[1]);
    int childErr = 0;
    ssize_t got;
    do got = read(errPipe[0], &childErr, sizeof childErr);
    while (got < 0 && errno == EINTR);
    close(errPipe[0]);
    if (got == sizeof childErr) {
        *error = "cannot run " + shell + ": " + std::strerror(childErr);
        close(master);
        waitpid(pid, nullptr, 0);
        return nullptr;
    }
    int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    return std::make_unique<PosixPtyProcess>(master, pid);
}

}  // namespace qw::platform
