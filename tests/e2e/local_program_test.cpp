// The local-program kind: a command on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "comm_session.h"
#include "platform/pty_process.h"
#include "program_run.h"
#include "support/peers.h"

namespace qw::e2e {
namespace {

TEST(LocalProgramE2E, CommandSeesTheSizeAndAResize) {
    CommSession s;
    s.c.settings.kind = comm::kKindLocalProgram;
    s.c.settings.localCommand =
        "stty size; tput cols; trap 'stty size; exit 0' WINCH; echo ready; while :; do sleep 0.05; done";
    s.c.settings.lineDropPolicy = comm::kDropStay;
    comm::ApproveLocalProgram(s.c, s.c.settings.localCommand);
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    ASSERT_TRUE(s.WaitFor("ready")) << s.transcript;
    EXPECT_NE(s.transcript.find("24 80\r\n80\r\n"), std::string::npos) << s.transcript;
    size_t mark = s.transcript.size();
    comm::NotifyWindowSize(s.c, 120, 40);
    EXPECT_TRUE(s.WaitFor("40 120", 10000, mark)) << s.transcript;
    EXPECT_TRUE(s.WaitClosed()) << "the child's exit ends the link";
    EXPECT_NE(s.c.traceText.find("[local program ended]"), std::string::npos);
}

// The program's line editing erases with what the Backspace key sends, and
// a whole character of UTF-8 text at a time.
TEST(LocalProgramE2E, TerminalErasesWithTheBackspaceSetting) {
    struct Case {
        int backspace;
        bool utf8;
        const char* erase;
        const char* iutf8;  // as stty -a prints the flag
    } cases[] = {
        {8, false, "erase = ^H;", "-iutf8"},
        {127, false, "erase = ^?;", "-iutf8"},
        {127, true, "erase = ^?;", " iutf8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.backspace) + (c.utf8 ? " utf8" : ""));
        CommSession s;
        s.c.settings.kind = comm::kKindLocalProgram;
        s.c.settings.localCommand = "stty -a; echo END";
        s.c.settings.lineDropPolicy = comm::kDropStay;
        s.c.settings.backspace = uint8_t(c.backspace);
        s.c.settings.utf8Text = c.utf8;
        comm::ApproveLocalProgram(s.c, s.c.settings.localCommand);
        ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
        ASSERT_TRUE(s.WaitFor("\nEND")) << s.transcript;
        EXPECT_NE(s.transcript.find(c.erase), std::string::npos) << s.transcript;
        EXPECT_NE(s.transcript.find(c.iutf8), std::string::npos) << s.transcript;
    }
}

TEST(LocalProgramE2E, TypedInputReachesTheShellAndCloseReapsIt) {
    CommSession s;
    s.c.settings.kind = comm::kKindLocalProgram;
    s.c.settings.localCommand = "";  // the user's login shell
    comm::ApproveLocalProgram(s.c, "");
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    comm::SendString(s.c, "echo \"sum=$((40+2))\"\r");
    EXPECT_TRUE(s.WaitFor("sum=42")) << s.transcript;
    int pid = s.c.pty->Pid();
    comm::CloseConnection(s.c);
    EXPECT_FALSE(comm::IsConnected(s.c));
    EXPECT_NE(Shell("kill -0 " + std::to_string(pid) + " 2>/dev/null"), 0);
}

// A real editor under the program, with the terminfo entry the program
// installs: it draws on the alternate screen, and the shell's screen is back
// as it was when it ends.
TEST(LocalProgramE2E, AnEditorLeavesTheScreenAsItWas) {
    if (FindProgram("vim").empty()) GTEST_SKIP() << "vim is not installed (package vim)";
    TempDir dir;
    WriteScript(dir.File("host.sh"),
                std::string("export TERMINFO_DIRS=") + QW_BINARY_DIR + "/share/terminfo: TERM=quillwin\n"
                "printf 'shell-1\\r\\nshell-2\\r\\n'\n"
                "vim -u NONE -i NONE -N -n -c 'call setline(1, \"INSIDE-VIM\")' -c redraw -c 'sleep 2' -c 'qa!'\n"
                "printf 'after-vim\\r\\nDONE\\r\\n'\nsleep 10\n");
    auto screenAt = [&](const std::string& text) {
        const std::string file = dir.File("screen.txt");
        ProgramRun r = RunProgram(dir, "--exit-on=" + text + " --exit-after=30 --dump-screen=" + file + " LOCAL://" +
                                           dir.File("host.sh") + " '(TERM=QUILLWIN)'");
        EXPECT_EQ(r.status, 0) << r.output;
        std::ifstream f(file);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    const std::string editing = screenAt("INSIDE-VIM");
    EXPECT_EQ(editing.rfind("INSIDE-VIM\n", 0), 0u) << editing;  // vim's own screen, from row 1
    EXPECT_EQ(editing.find("shell-1"), std::string::npos) << editing;
    const std::string after = screenAt("DONE");
    EXPECT_EQ(after.rfind("shell-1\nshell-2\nafter-vim\nDONE\n", 0), 0u) << after;
    EXPECT_EQ(after.find("INSIDE-VIM"), std::string::npos) << after;
}

}  // namespace
}  // namespace qw::e2e
