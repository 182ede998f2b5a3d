// RUN, LAUNCH, KILL, WINSTART and REGTELNET: other programs, started from an argument vector
// without a shell. The line is split into its words first and each word is
// substituted on its own, so a substituted value (screen text, a title the
// host set, a file name a peer chose) is one argument, never shell syntax.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "command/interpreter.h"
#include "command/text.h"
#include "platform/files.h"
#include "platform/process.h"
#include "settings/desktop_launcher.h"

namespace qw::command {
namespace {

constexpr const char* kUrlHandlerFile = "quillwin-url.desktop";
constexpr const char* kUrlSchemes = "x-scheme-handler/telnet;x-scheme-handler/ssh;x-scheme-handler/rlogin;";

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

using platform::StartProgram;

// Waits for the program, keeping the program answering; its exit code.
int WaitFor(Interpreter& interp, int pid) {
    int code = 0;
    platform::ProgramState state;
    while ((state = platform::PollProgram(pid, code)) == platform::ProgramState::kRunning) {
        if (interp.whileWaiting) interp.whileWaiting();
        else platform::SleepMillis(10);
    }
    return state == platform::ProgramState::kEnded ? code : 0;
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
    const long pid = StartProgram(*argv);
    if (pid < 0) return ReportStartError(interp, inv, int(-pid), (*argv)[0]);
    children.last = int(pid);
    if (!wait) {
        children.running.push_back(int(pid));
        return;
    }
    const int code = WaitFor(interp, int(pid));
    children.last = 0;
    children.lastExitCode = code;
    if (inv.entry->word.ends_with("/S")) interp.SetLineReply(std::to_string(code));
    if (prompt == 1 || (prompt == 2 && code != 0)) interp.Keys().PromptKey("HIT ENTER TO CONTINUE");
}

// KILL: ends the program started last, when it still runs.
void DoKill(Interpreter& interp, Invocation& inv) {
    if (!inv.args.AtEnd()) return inv.Invalid();
    ChildPrograms& children = interp.State().children;
    ReapChildren(children);
    if (!platform::EndProgram(children.last)) return interp.Failed(inv);
    children.last = 0;
}

// WINSTART document: the desktop's opener with the document (a file or a
// URL) as its one argument; the program does not wait for it.
void DoWinStart(Interpreter& interp, Invocation& inv) {
    const std::string document = interp.Substitute(inv, inv.args.NextWord());
    if (document.empty() || !inv.args.AtEnd()) return inv.Invalid();
    const long pid = StartProgram({"xdg-open", document});
    if (pid < 0) return interp.Failed(inv);
    interp.State().children.running.push_back(int(pid));
}

// WINPRINT file [printer]: the file goes to the desktop's print queue (the
// named one, else the default) with the spooler's own print program, which
// picks the filter for its kind of file.
void DoWinPrint(Interpreter& interp, Invocation& inv) {
    ArgReader args(interp.Substitute(inv, inv.args.RestOfLine()));
    const std::string name = args.NextWord(), printer = args.NextWord();
    if (name.empty() || !args.AtEnd()) return inv.Invalid();
    const std::optional<std::string> file = platform::FindFile(platform::NormalizeSeparators(name));
    if (!file) return interp.Failed(inv);
    std::vector<std::string> argv{"lp", "-s"};
    if (!printer.empty()) argv.insert(argv.end(), {"-d", printer});
    argv.insert(argv.end(), {"--", *file});
    const long pid = StartProgram(argv);
    if (pid < 0 || WaitFor(interp, int(pid)) != 0) interp.Failed(inv);
}

// PLAYSOUND file or URL: a file is played to its end by the desktop's
// sound player; a URL goes to the desktop's opener. The host may play only
// the program's own sound files (by name, from its folder), never a URL.
void DoPlaySound(Interpreter& interp, Invocation& inv) {
    const std::string name = interp.Substitute(inv, inv.args.RestOfLine());
    if (name.empty()) return inv.Invalid();
    const bool host = interp.HostLimited(inv);
    if (name.find("://") != std::string::npos) {
        if (host) return interp.Failed(inv);
        const long pid = StartProgram({"xdg-open", name});
        if (pid < 0) return interp.Failed(inv);
        interp.State().children.running.push_back(int(pid));
        return;
    }
    std::optional<std::string> file;
    if (!host) {
        file = platform::FindFile(name);
    } else if (interp.Facts().programDir && name.find_first_of("/\\") == std::string::npos) {
        file = platform::FindFile(platform::JoinPath(interp.Facts().programDir(), name));
    }
    if (!file) return interp.Failed(inv);
    for (const char* player : {"paplay", "aplay"}) {
        const long pid = StartProgram({player, *file});
        if (pid == -ENOENT) continue;
        if (pid < 0 || WaitFor(interp, int(pid)) != 0) return interp.Failed(inv);
        return;
    }
    interp.Failed(inv);
}

// REGTELNET [RESET]: the program becomes the desktop's handler of telnet:,
// ssh: and rlogin: URLs (a desktop file, made the default with xdg-mime);
// RESET takes the desktop file away again, so the desktop falls back to the
// handler it had.
void DoRegTelnet(Interpreter& interp, Invocation& inv) {
    const std::string word = inv.args.NextWord();
    const bool reset = word.find("RESET") != std::string::npos;
    if (!reset && !word.empty()) return inv.Invalid();
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string apps;
    if (dataHome && *dataHome) apps = platform::JoinPath(dataHome, "applications");
    else if (home && *home) apps = platform::JoinPath(platform::JoinPath(home, ".local/share"), "applications");
    else return interp.Failed(inv);
    const std::string file = platform::JoinPath(apps, kUrlHandlerFile);
    if (reset) {
        if (const int err = platform::RemoveFile(file); err != 0 && err != ENOENT) interp.Failed(inv);
        return;
    }
    const std::optional<std::string> self = platform::RealPath("/proc/self/exe");
    const std::optional<std::string> exec = self ? settings::DesktopExecArgument(*self) : std::nullopt;
    if (!exec || !platform::MakeDirectories(apps)) return interp.Failed(inv);
    const std::string text = std::string("[Desktop Entry]\nType=Application\nName=QuillWin\n") +
                             "Comment=Opens telnet, ssh and rlogin links\nExec=" + *exec +
                             " --url %u\nNoDisplay=true\nTerminal=false\nMimeType=" + kUrlSchemes + "\n";
    if (!platform::WriteFileAtomic(file, std::vector<uint8_t>(text.begin(), text.end()))) return interp.Failed(inv);
    const long pid = StartProgram({"xdg-mime", "default", kUrlHandlerFile, "x-scheme-handler/telnet", "x-scheme-handler/ssh",
                            "x-scheme-handler/rlogin"});
    if (pid < 0 || WaitFor(interp, int(pid)) != 0) interp.Failed(inv);
}

}  // namespace

void ReapChildren(ChildPrograms& children) {
    std::erase_if(children.running, [&](int pid) {
        int code = 0;
        const platform::ProgramState state = platform::PollProgram(pid, code);
        if (state == platform::ProgramState::kRunning) return false;
        if (state == platform::ProgramState::kEnded) children.lastExitCode = code;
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
    interp.Register(Action::kWinstart, DoWinStart);
    interp.Register(Action::kRegtelnet, DoRegTelnet);
    interp.Register(Action::kPlaysound, DoPlaySound);
    interp.Register(Action::kWinprint, DoWinPrint);
}

}  // namespace qw::command
