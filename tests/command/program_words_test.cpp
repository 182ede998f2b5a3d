// RUN, LAUNCH and KILL with real children.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "command/interpreter.h"
#include "fakes.h"

using namespace qw::command;
using namespace qw::command::testing;
namespace fs = std::filesystem;

namespace {

struct ProgramWords : ::testing::Test {
    FakeKeys keys;
    FakeUser user;
    Interpreter interp{keys, user};
    std::string Reply(const std::string& line, Source source = Source::kUser) {
        interp.State().lineReply.clear();
        interp.Execute(line, 0, source);
        return interp.State().lineReply;
    }
};

TEST_F(ProgramWords, RunWaitsAndReportsTheExitCode) {
    struct Row {
        const char* line;
        std::string reply;
        size_t prompts;  // "HIT ENTER TO CONTINUE"
    } rows[] = {
        {"RUN/S /bin/sh -c \"exit 3\"", "3", 0},
        {"RUN/S /MIN true", "0", 0},
        {"RUN /bin/sh -c \"exit 0\"", "", 1},
        {"RUN/N /bin/sh -c \"exit 0\"", "", 0},
        {"RUN/N false", "", 1},
        {"LAUNCH/S false", "1", 1},
        {"RUN/S no-such-program-here", "-2", 0},
    };
    for (const Row& r : rows) {
        keys.prompts.clear();
        EXPECT_EQ(Reply(r.line), r.reply) << r.line;
        EXPECT_EQ(keys.prompts.size(), r.prompts) << r.line;
    }
    interp.Execute("RUN no-such-program-here");
    ASSERT_FALSE(user.messages.empty());
    EXPECT_EQ(user.messages.back(), "FILE NOT FOUND: no-such-program-here");
    EXPECT_EQ(Reply("RUN/S /HIDE"), "");  // no program
    EXPECT_FALSE(interp.State().ok);
}

// A value substituted into the line is one argument: its ";" and "$(...)"
// are text, not commands.
TEST_F(ProgramWords, SubstitutedValuesAreNeverShellSyntax) {
    const fs::path out = fs::temp_directory_path() / ("qw-run-" + std::to_string(getpid()));
    const fs::path marker = out.string() + ".ran";
    const std::string title = "x; touch " + marker.string() + " $(touch " + marker.string() + ")";
    interp.SetFacts({.title = [&] { return title; }});
    EXPECT_EQ(Reply("RUN/S /bin/sh -c \"echo $1 > " + out.string() + "\" sh ${QUL_TITLE}"), "0");
    EXPECT_FALSE(fs::exists(marker));
    std::ifstream in(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), title + "\n");
    fs::remove(out);
}

TEST_F(ProgramWords, LaunchReturnsAndKillEndsIt) {
    EXPECT_FALSE(interp.Execute("KILL") == kResultOk && interp.State().ok);  // nothing runs
    interp.Execute("LAUNCH sleep 30");
    ASSERT_TRUE(interp.State().ok);
    const int pid = interp.State().children.last;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0);
    interp.Execute("KILL");
    EXPECT_TRUE(interp.State().ok);
    for (int i = 0; i < 500 && !interp.State().children.running.empty(); ++i) {
        ReapChildren(interp.State().children);
        usleep(2000);
    }
    EXPECT_TRUE(interp.State().children.running.empty());
    EXPECT_EQ(interp.State().children.lastExitCode, 128 + SIGTERM);
    interp.Execute("KILL");
    EXPECT_FALSE(interp.State().ok);

    // The host may not start programs unless it is trusted.
    Reply("LAUNCH sleep 30", Source::kHost);
    EXPECT_FALSE(interp.State().ok);
    EXPECT_EQ(interp.State().children.last, 0);
}

}  // namespace

namespace {

// The desktop's own tools in a throwaway desktop: data and settings folders
// of the test's own.
struct DesktopWords : ProgramWords {
    fs::path root = fs::temp_directory_path() / ("qw-desktop-" + std::to_string(getpid()));
    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root / "data" / "applications");
        fs::create_directories(root / "config");
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);
        unsetenv("XDG_CURRENT_DESKTOP");
        unsetenv("DE");
        unsetenv("BROWSER");
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_DIRS");
        fs::remove_all(root);
    }
    static std::string Output(const std::string& command) {
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buf[256];
            while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
            pclose(p);
        }
        return out;
    }
};

TEST_F(DesktopWords, RegTelnetMakesTheProgramTheHandler) {
    interp.Execute("REGTELNET");
    ASSERT_TRUE(interp.State().ok);
    for (const char* scheme : {"telnet", "ssh", "rlogin"})
        EXPECT_EQ(Output(std::string("xdg-mime query default x-scheme-handler/") + scheme), "quillwin-url.desktop\n");
    std::ifstream in(root / "data" / "applications" / "quillwin-url.desktop");
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const std::string self = fs::canonical("/proc/self/exe").string();
    EXPECT_NE(text.find("\nExec=\"" + self + "\" --url %u\n"), std::string::npos) << text;
    interp.Execute("REGTELNET RESET");
    EXPECT_TRUE(interp.State().ok);
    EXPECT_FALSE(fs::exists(root / "data" / "applications" / "quillwin-url.desktop"));
    interp.Execute("REGTELNET NOW");
    EXPECT_FALSE(interp.State().ok);
}

// WINSTART hands the document to the desktop's opener as one argument: the
// handler registered for its scheme gets it unchanged.
TEST_F(DesktopWords, WinStartOpensTheDocumentAsOneArgument) {
    const fs::path got = root / "got", script = root / "handler.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > " << got.string() << "\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(root / "data" / "applications" / "qwtest.desktop")
        << "[Desktop Entry]\nType=Application\nName=t\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/qwtest;\n";
    ASSERT_EQ(system("xdg-mime default qwtest.desktop x-scheme-handler/qwtest"), 0);
    // The opener asks the desktop's handlers only inside a desktop session.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string oldWayland = wayland ? wayland : "";
    setenv("WAYLAND_DISPLAY", "qw-test-session", 1);
    const std::string url = "qwtest://host/a;b$(touch x)";
    interp.Execute("WINSTART \"" + url + "\"");
    ASSERT_TRUE(interp.State().ok);
    for (int i = 0; i < 1000 && !fs::exists(got); ++i) usleep(5000);
    for (int i = 0; i < 1000 && !interp.State().children.running.empty(); ++i) {
        ReapChildren(interp.State().children);
        usleep(5000);
    }
    if (wayland) setenv("WAYLAND_DISPLAY", oldWayland.c_str(), 1);
    else unsetenv("WAYLAND_DISPLAY");
    std::ifstream in(got);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), url);
    EXPECT_FALSE(fs::exists("x"));
    EXPECT_FALSE(interp.Execute("WINSTART") == kResultOk && interp.State().ok);
}

}  // namespace

// PLAYSOUND plays a file to its end with the desktop's player (a stand-in
// on PATH here); the host may play only the program's own sounds, by name.
TEST_F(ProgramWords, PlaySoundPlaysFilesAndKeepsTheHostToTheProgramsOwn) {
    const fs::path dir = fs::temp_directory_path() / ("qw-sound-" + std::to_string(getpid()));
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "program");
    const fs::path played = dir / "played";
    {
        std::ofstream player(dir / "bin" / "paplay");
        player << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << played.string() << "'\n[ \"$1\" != \"${1%bad.wav}\" ] && exit 1\nexit 0\n";
    }
    fs::permissions(dir / "bin" / "paplay", fs::perms::owner_all);
    for (const char* name : {"ding.wav", "bad.wav"}) std::ofstream(dir / "program" / name) << "RIFF";
    std::ofstream(dir / "mine.wav") << "RIFF";
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
    ProgramFacts facts;
    facts.programDir = [&] { return (dir / "program").string(); };
    interp.SetFacts(facts);

    struct Row {
        std::string line;
        Source source;
        uint32_t result;
    } rows[] = {
        {"PLAYSOUND " + (dir / "mine.wav").string(), Source::kUser, kResultOk},
        {"PLAYSOUND " + (dir / "missing.wav").string(), Source::kUser, kResultFailed},
        {"PLAYSOUND " + (dir / "program" / "bad.wav").string(), Source::kUser, kResultFailed},  // the player failed
        {"PLAYSOUND ding.wav", Source::kHost, kResultOk},
        {"PLAYSOUND " + (dir / "mine.wav").string(), Source::kHost, kResultFailed},  // not one of the program's
        {"PLAYSOUND http://example.com/a.wav", Source::kHost, kResultFailed},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(interp.Execute(r.line, 0, r.source), r.result);
    }
    setenv("PATH", oldPath.c_str(), 1);
    std::ifstream in(played);
    std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(log, (dir / "mine.wav").string() + "\n" + (dir / "program" / "bad.wav").string() + "\n" +
                       (dir / "program" / "ding.wav").string() + "\n");
    fs::remove_all(dir);
}
