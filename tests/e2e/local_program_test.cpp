// The local-program kind: a command on a pseudo-terminal.
#include <gtest/gtest.h>

#include "comm_session.h"
#include "platform/pty_process.h"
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

}  // namespace
}  // namespace qw::e2e
