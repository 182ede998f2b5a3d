// RUN, LAUNCH and KILL: other programs, started from an argument vector
// without a shell. The line is split into its words first and each word is
// substituted on its own, so a substituted value (screen text, a title the
// host set, a file name a peer chose) is one argument, never shell syntax.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command/interpreter.h"
#include "command/text.h"

extern char** environ;

namespace qw::command {
namespace {

// The program and its arguments; a leading /MIN, /MAX, /HIDE or /n (the
// window the program would start in) is taken off, since a program here
// opens its own windows. Any other first word is the program, whose path may
// begin with "/".
std::optional<std::vector<std::string>> ProgramLine(Interpreter& interp, Invocation& inv) {
    std::vector<std::string> argv;
    while (!inv.args.AtEnd()) argv.push_back(interp.Substitute(inv, inv.args.NextWord()));
    if (!argv.empty() && argv[0].size() > 1 && argv[0][0] == '/') {
        const std::string state = AsciiUpper(argv[0].substr(1));
        const bool number = state.find_first_not_of("0123456789") == std::string::npos;
        if (number || state == "MIN" || state == "MAX" || state == "HIDE") argv.erase(argv.begin());
    }
    if (argv.empty() || argv[0].empty()) return std::nullopt;
    return argv;
}

// Starts the program; its process id, or the negative error number.
long Start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int err = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    return err == 0 ? long(pid) : -long(err);
}

void ReportStartError(Interpreter& interp, Invocation& inv, int err, const std::string& program) {
    if (inv.entry->word.ends_with("/S")) return interp.SetLineReply(std::to_string(-err));
    if (interp.DivertToErrorKey()) {
        inv.result = kResultDiverted;
        return;
    }
    if (err == ENOENT) interp.User().Message("FILE NOT FOUND: " + program);
    else if (err == ENOMEM) interp.User().Message("INSUFFICIENT MEMORY");
    else interp.User().Message("CALL ERROR: " + std::to_string(err));
}

// RUN, RUN/N, RUN/S, LAUNCH/S wait for the program; LAUNCH does not.
// `prompt`: 0 never, 1 always, 2 when the exit code is not 0.
void DoRun(Interpreter& interp, Invocation& inv, bool wait, int prompt) {
    const std::optional<std::vector<std::string>> argv = ProgramLine(interp, inv);
    if (!argv) return inv.Invalid();
    ChildPrograms& children = interp.State().children;
    const long pid = Start(*argv);
    if (pid < 0) return ReportStartError(interp, inv, int(-pid), (*argv)[0]);
    children.last = int(pid);
    if (!wait) {
        children.running.push_back(int(pid));
        return;
    }
    int status = 0;
    while (::waitpid(int(pid), &status, WNOHANG) == 0) {
        if (interp.whileWaiting) interp.whileWaiting();
        else ::usleep(10000);
    }
    children.last = 0;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    children.lastExitCode = code;
    if (inv.entry->word.ends_with("/S")) interp.SetLineReply(std::to_string(code));
    if (prompt == 1 || (prompt == 2 && code != 0)) interp.Keys().PromptKey("HIT ENTER TO CONTINUE");
}

// KILL: ends the program started last, when it still runs.
void DoKill(Interpreter& interp, Invocation& inv) {
    if (!inv.args.AtEnd()) return inv.Invalid();
    ChildPrograms& children = interp.State().children;
    ReapChildren(children);
    if (children.last <= 0 || ::kill(children.last, SIGTERM) != 0) return interp.Failed(inv);
    children.last = 0;
}

}  // namespace

void ReapChildren(ChildPrograms& children) {
    std::erase_if(children.running, [&](int pid) {
        int status = 0;
        const int r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0) return false;
        if (r == pid) children.lastExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (pid == children.last) children.last = 0;
        return true;
    });
}

void RegisterProgramWords(Interpreter& interp) {
    interp.Register(Action::kRun, [](Interpreter& i, Invocation& inv) { DoRun(i, inv, true, 1); });
    interp.Register(Action::kRunN, [](Interpreter& i, Invocation& inv) { DoRun(i, inv, true, 2); });
    interp.Register(Action::kRunS, [](Interpreter& i, Invocation& inv) { DoRun(i, inv, true, 0); });
    interp.Register(Action::kLaunch, [](Interpreter& i, Invocation& inv) { DoRun(i, inv, false, 0); });
    interp.Register(Action::kLaunchS, [](Interpreter& i, Invocation& inv) { DoRun(i, inv, true, 2); });
    interp.Register(Action::kKill, DoKill);
}

}  // namespace qw::command
