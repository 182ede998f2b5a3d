// Rlogin against in.rlogind under tcpserver: the start-up string from a
// privileged port, the in-band password prompt, and the window-size
// request the server sends as urgent data after the login.
#include <gtest/gtest.h>

#include <cstdlib>

#include <fstream>
#include <sstream>

#include "comm_session.h"
#include "program_run.h"
#include "support/peers.h"

namespace qw::e2e {
namespace {

constexpr const char* kUser = "qwcommrl";
constexpr const char* kPassword = "Rl0gin-test";

bool Retry(const std::string& command) {
    for (int i = 0; i < 50; ++i) {
        if (Shell(command) == 0) return true;
        Shell("sleep 0.1");
    }
    return false;
}

struct RloginServer {
    TempDir dir;
    Peer peer;
    int port = 0;
    std::string skip;

    RloginServer() {
        if (!IsRoot()) {
            skip = "rlogin needs root: the client binds a privileged source port";
            return;
        }
        for (const char* p : {"tcpserver", "/usr/sbin/in.rlogind", "useradd", "chpasswd"})
            if (FindProgram(p).empty()) skip = std::string(p) + " is not installed (rsh-redone-server, ucspi-tcp)";
        if (!skip.empty()) return;
        // Other tests may be changing the user database at the same time:
        // its lock then refuses us for a moment. The user stays for the
        // next run: tests running side by side share it, and one that
        // removed it would end the others' logins.
        if (!Retry(std::string("id ") + kUser + " >/dev/null 2>&1 || useradd -m -s /bin/sh " + kUser + " 2>/dev/null")) {
            skip = "cannot create the test user";
            return;
        }
        if (!Retry(std::string("echo '") + kUser + ":" + kPassword + "' | chpasswd 2>/dev/null")) {
            skip = "cannot set the test user's password";
            return;
        }
        port = FreePort();
        peer.Start({"tcpserver", "-q", "-H", "-R", "127.0.0.1", std::to_string(port), "/usr/sbin/in.rlogind"},
                   dir.File("rlogind.log"));
        if (!WaitForPort(port)) skip = "in.rlogind did not start";
    }
    ~RloginServer() { peer.Stop(); }
};

TEST(RloginE2E, LoginShowsUserTerminalAndWindowSize) {
    RloginServer server;
    if (!server.skip.empty()) GTEST_SKIP() << server.skip;
    CommSession s;
    s.c.settings.kind = comm::kKindRlogin;
    s.c.settings.hostName = "127.0.0.1:" + std::to_string(server.port);
    s.c.settings.loginUser = kUser;
    s.c.settings.terminalType = "VT220";
    s.c.settings.lineDropPolicy = comm::kDropStay;
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    // The search starts at 1023; another connection (a test running beside
    // this one, or one still closing) may hold the first ports.
    size_t bound = s.c.traceText.find("[bind succeeded, port ");
    ASSERT_NE(bound, std::string::npos) << s.c.traceText;
    int port = std::atoi(s.c.traceText.c_str() + bound + 22);
    EXPECT_GE(port, 512) << s.c.traceText;
    EXPECT_LE(port, 1023) << s.c.traceText;
    ASSERT_TRUE(s.WaitFor("assword:")) << s.transcript << s.c.traceText;
    comm::SendString(s.c, std::string(kPassword) + "\r");
    // After the login the server asks for the window size (urgent 0x80).
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s.c.traceText.find("[R:OOB data: recv = 1 data = 128]") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        s.Turn();
    ASSERT_NE(s.c.traceText.find("[S:NAWS 0 24 0 80 0 0 0 0]"), std::string::npos) << s.c.traceText;
    size_t mark = s.transcript.size();
    comm::SendString(s.c, "echo \"u=$(id -un) t=$TERM s=$(stty size)\"\r");
    EXPECT_TRUE(s.WaitFor(std::string("u=") + kUser + " t=vt220 s=24 80", 10000, mark)) << s.transcript;
    mark = s.transcript.size();
    comm::NotifyWindowSize(s.c, 100, 30);
    comm::SendString(s.c, "stty size\r");
    EXPECT_TRUE(s.WaitFor("30 100", 10000, mark)) << s.transcript;
    comm::SendString(s.c, "exit\r");
    EXPECT_TRUE(s.WaitClosed());
}

// The whole program with a stored password: it answers the in-band
// password prompt, and the greeting's "Last login:" that follows gets no
// user name typed into the shell (rlogin gave the host the name already).
// The second run has a last login to be greeted with.
TEST(RloginE2E, TheProgramAnswersThePasswordAndNotTheGreeting) {
    RloginServer server;
    if (!server.skip.empty()) GTEST_SKIP() << server.skip;
    TempDir config;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const std::string dump = config.File("screen" + std::to_string(run) + ".txt");
        const ProgramRun r = RunProgram(config, "--exit-after=5 --dump-screen=" + dump + " NONE RLOGIN://" + kUser +
                                                    "@127.0.0.1 " + std::to_string(server.port) + " '(PASSWORD=" +
                                                    kPassword + ")'");
        EXPECT_EQ(r.status, 0) << r.output;
        std::ifstream in(dump);
        std::stringstream screen;
        screen << in.rdbuf();
        EXPECT_NE(screen.str().find("$"), std::string::npos) << screen.str();
        EXPECT_EQ(screen.str().find("not found"), std::string::npos) << screen.str();
        EXPECT_EQ(screen.str().find("Password:\n" + std::string(kPassword)), std::string::npos) << screen.str();
    }
}

}  // namespace
}  // namespace qw::e2e
