#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qw::platform {

long StartProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int err = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    return err == 0 ? long(pid) : -long(err);
}

ProgramState PollProgram(int pid, int& exitCode) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0) return ProgramState::kRunning;
    if (r != pid) return ProgramState::kGone;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ProgramState::kEnded;
}

bool EndProgram(int pid) { return pid > 0 && ::kill(pid, SIGTERM) == 0; }

void SleepMillis(int ms) { ::usleep(useconds_t(ms) * 1000); }

}  // namespace qw::platform
