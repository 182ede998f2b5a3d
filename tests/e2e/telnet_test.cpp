// Telnet against inetutils-telnetd under tcpserver, directly and through a
// SOCKS 4 server (dante), with the automatic login answering its prompts.
#include <gtest/gtest.h>

#include <fstream>

#include "comm_session.h"
#include "core/auto_login.h"
#include "program_run.h"
#include "support/peers.h"
#include "telnet_server.h"

namespace qw::e2e {
namespace {

// Waits (up to 5 s) until the terminal has a size.
const char* kAwaitSize =
    "i=0; while [ \"$(stty size)\" = '0 0' ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n";

// telnetd starts the login once the terminal type is in, and sets the size
// that came earlier only when the options it asks next are answered: the
// replies must go out at once for the login to start with its size. The
// script reads the size at once (after a moment well under the 40 ms a
// reply held back for an acknowledgement would take).
TEST(TelnetE2E, ScriptSeesTheWindowSizeAndTerminalType) {
    TelnetServer server("sleep 0.02; echo \"size=$(stty size) term=$TERM\"\nsleep 1\n");
    if (!server.skip.empty()) GTEST_SKIP() << server.skip;
    CommSession s;
    UseTelnet(s, "127.0.0.1:" + std::to_string(server.port));
    comm::NotifyWindowSize(s.c, 100, 30);  // the screen's size, known before the link opens
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    EXPECT_TRUE(s.WaitFor("size=30 100 term=", 10000)) << s.transcript << s.c.traceText;
    size_t firstSize = s.c.traceText.find("[S:IAC SB NAWS ");
    EXPECT_EQ(s.c.traceText.substr(firstSize, 33), "[S:IAC SB NAWS 0 100 0 30 IAC SE]") << s.c.traceText;
    EXPECT_TRUE(s.WaitFor("\n", 5000, s.transcript.find("term=")));
    std::string term = s.transcript.substr(s.transcript.find("term=") + 5);
    term = term.substr(0, term.find_first_of("\r\n"));
    EXPECT_TRUE(term == "VT220" || term == "vt220") << term;
    EXPECT_NE(s.c.traceText.find("[R:IAC DOTEL TERMTYP]"), std::string::npos);
    EXPECT_NE(s.c.traceText.find("[S:IAC SB TERMTYP 0 VT220 IAC SE]"), std::string::npos);
    // The script ends: the policy keeps the program running, unconnected.
    EXPECT_TRUE(s.WaitClosed());
    EXPECT_NE(s.c.traceText.find("[WINSOCK recv returned 0, Error = 0]"), std::string::npos);
}

// The whole program, without a window: the PC console types have 25 rows,
// and the login starts with them.
TEST(TelnetE2E, TheProgramStartsTheLoginWithTheScreensSize) {
    TelnetServer server("sleep 0.02; echo \"size=$(stty size) END\"\nsleep 5\n");
    if (!server.skip.empty()) GTEST_SKIP() << server.skip;
    for (auto [type, size] : {std::pair{"VT220", "24 80"}, std::pair{"AT386", "25 80"}}) {
        SCOPED_TRACE(type);
        std::string screen = server.dir.File(std::string(type) + ".txt");
        ProgramRun r = RunProgram(server.dir, "--exit-on=END --exit-after=20 --dump-screen=" + screen +
                                                  " NONE '(TERM=" + type + ")' TELNET://127.0.0.1 " +
                                                  std::to_string(server.port));
        EXPECT_EQ(r.status, 0) << r.output;
        std::ifstream f(screen);
        EXPECT_NE(std::string(std::istreambuf_iterator<char>(f), {}).find("size=" + std::string(size) + " END"),
                  std::string::npos);
    }
}

TEST(TelnetE2E, ResizeReachesTheHost) {
    // The trap is set once the first size is in, so only the resize fires it.
    TelnetServer server(std::string(kAwaitSize) +
                        "trap 'echo \"resized=$(stty size)\"; exit 0' WINCH\necho ready\nwhile :; do sleep 0.1; done\n");
    if (!server.skip.empty()) GTEST_SKIP() << server.skip;
    CommSession s;
    UseTelnet(s, "localhost:" + std::to_string(server.port));
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    ASSERT_TRUE(s.WaitFor("ready")) << s.transcript;
    comm::NotifyWindowSize(s.c, 132, 43);
    EXPECT_TRUE(s.WaitFor("resized=43 132")) << s.transcript << s.c.traceText;
}

const char* kLoginScript =
    "printf 'login: '\nread user\n"
    "printf 'Password: '\nstty -echo\nread pass\nstty echo\necho\n"
    "if [ \"$user\" = alice ] && [ \"$pass\" = 's3cret' ]; then echo \"welcome $user\"; else echo denied; fi\n"
    "sleep 1\n";

// The automatic login of the program: prompts in the received text get
// the user name and the password.
void RunAutoLogin(CommSession& s) {
    core::AutoLogin login;
    login.Arm("login:|logon:|user:|username:", "password:", "alice", "s3cret");
    size_t fed = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s.transcript.find("welcome") == std::string::npos && s.transcript.find("denied") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        s.Turn();
        for (; fed < s.transcript.size(); ++fed)
            if (auto answer = login.OnByte(s.transcript[fed])) comm::SendString(s.c, *answer);
    }
}

TEST(TelnetE2E, AutoLoginAnswersThePrompts) {
    TelnetServer server(kLoginScript);
    if (!server.skip.empty()) GTEST_SKIP() << server.skip;
    CommSession s;
    UseTelnet(s, "127.0.0.1:" + std::to_string(server.port));
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened);
    RunAutoLogin(s);
    EXPECT_NE(s.transcript.find("welcome alice"), std::string::npos) << s.transcript;
    EXPECT_EQ(s.c.traceText.find("s3cret"), std::string::npos) << "the password never reaches the trace";
}

struct SocksServer {
    TempDir dir;
    Peer peer;
    int port = 0;
    std::string skip;
    SocksServer() {
        if (FindProgram("/usr/sbin/danted").empty()) {
            skip = "danted is not installed (dante-server)";
            return;
        }
        if (!IsRoot()) {
            skip = "danted needs root for its privileged user switch";
            return;
        }
        port = FreePort();
        std::ofstream(dir.File("danted.conf"))
            << "logoutput: " << dir.File("danted.log") << "\n"
            << "internal: 127.0.0.1 port = " << port << "\n"
            << "external: lo\nsocksmethod: none\nclientmethod: none\n"
            << "user.privileged: root\nuser.unprivileged: nobody\n"
            << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
            << "socks pass { from: 127.0.0.0/8 to: 127.0.0.1/32 }\n"
            << "socks block { from: 0.0.0.0/0 to: 0.0.0.0/0 }\n";
        peer.Start({"/usr/sbin/danted", "-f", dir.File("danted.conf"), "-p", dir.File("danted.pid")},
                   dir.File("danted.out"));
        if (!WaitForPort(port)) skip = "danted did not start";
    }
};

TEST(TelnetE2E, ThroughSocks4) {
    TelnetServer server(kLoginScript);
    if (!server.skip.empty()) GTEST_SKIP() << server.skip;
    SocksServer socks;
    if (!socks.skip.empty()) GTEST_SKIP() << socks.skip;
    CommSession s;
    UseTelnet(s, "127.0.0.1:" + std::to_string(server.port));
    s.c.settings.socksServer = "localhost:" + std::to_string(socks.port);
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    RunAutoLogin(s);
    EXPECT_NE(s.transcript.find("welcome alice"), std::string::npos) << s.transcript;
    comm::CloseConnection(s.c);

    // A destination the server's rules block is refused (reply 91).
    CommSession refused;
    UseTelnet(refused, "127.0.0.2:" + std::to_string(server.port));
    refused.c.settings.socksServer = "127.0.0.1:" + std::to_string(socks.port);
    int r = comm::OpenConnection(refused.c, true);
    EXPECT_EQ(r, comm::kOpenSocksRefused) << refused.c.traceText;
    EXPECT_EQ(comm::ConnectErrorText(r), "SOCKS server refused connection");
}

TEST(TelnetE2E, RefusedAndUnknown) {
    CommSession s;
    UseTelnet(s, "127.0.0.1:" + std::to_string(FreePort()));
    EXPECT_EQ(comm::OpenConnection(s.c, true), comm::kOpenRefused);
    UseTelnet(s, "[::1]:" + std::to_string(FreePort()));
    int r = comm::OpenConnection(s.c, true);
    EXPECT_TRUE(r == comm::kOpenRefused || r == comm::kOpenSocketError) << r << " " << s.c.traceText;  // the latter where IPv6 is off
}

}  // namespace
}  // namespace qw::e2e
