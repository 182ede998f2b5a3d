// Telnet SRP login and CAST-128 encryption against a server fixture of the
// tests' own (no packaged server speaks them), and the fallback against
// inetutils-telnetd, which offers neither.
#include <gtest/gtest.h>

#include "comm_session.h"
#include "platform/headless/headless_services.h"
#include "support/peers.h"
#include "telnetsec/telnet_security.h"

namespace qw::e2e {
namespace {

struct SecureSession : CommSession {
    platform::QueueDialogs dialogs;
    telnetsec::TelnetSecurityClient sec{c};
    SecureSession(const std::string& host, uint8_t auth, uint8_t encryption) {
        c.dialogs = &dialogs;
        c.hooks.telnetSecurity = &sec;
        c.settings.kind = comm::kKindTelnet;
        c.settings.hostName = host;
        c.settings.lineDropPolicy = comm::kDropStay;
        c.settings.srpAuthentication = auth;
        c.settings.encryption = encryption;
        c.settings.loginUser = "alice";
    }
    ~SecureSession() {
        comm::CloseConnection(c);
        c.hooks.telnetSecurity = nullptr;
    }
};

struct SrpServer {
    TempDir dir;
    Peer peer;
    int port = 0;
    std::string skip;
    explicit SrpServer(const std::string& mode) {
        if (FindProgram("python3").empty()) {
            skip = "python3 missing (packages python3, python3-cryptography)";
            return;
        }
        port = FreePort();
        peer.Start({"python3", std::string(QW_SOURCE_DIR) + "/tests/e2e/fixtures/telnet_srp_server.py",
                    std::to_string(port), "alice", "password123", mode},
                   dir.File("server.log"));
        if (!WaitForPort(port)) skip = "the SRP server did not start";
    }
};

TEST(TelnetSecurityE2E, SrpLoginThenEncryptedBothWays) {
    SrpServer server("echo");
    if (!server.skip.empty()) GTEST_SKIP() << server.skip;
    SecureSession s("127.0.0.1:" + std::to_string(server.port), 2, 2);
    s.dialogs.secrets.push_back("password123");
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    ASSERT_TRUE(s.WaitFor("login ok\r\n")) << s.transcript << s.c.traceText;
    EXPECT_TRUE(s.sec.Accepted());
    EXPECT_TRUE(s.c.inputHook && s.c.outputHook);
    ASSERT_TRUE(comm::SendString(s.c, "secret words\r"));
    EXPECT_TRUE(s.WaitFor("got: secret words\r\n")) << s.transcript << s.c.traceText;
}

TEST(TelnetSecurityE2E, WrongServerProofFailsAndRequiredRefusesToSend) {
    SrpServer server("badproof");
    if (!server.skip.empty()) GTEST_SKIP() << server.skip;
    SecureSession s("127.0.0.1:" + std::to_string(server.port), 2, 1);
    s.dialogs.secrets.push_back("password123");
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    ASSERT_TRUE(s.WaitUntil([&] { return !s.dialogs.shown.empty(); })) << s.c.traceText;
    EXPECT_NE(s.dialogs.shown[0].find("SRP authentication failed"), std::string::npos);
    EXPECT_FALSE(s.sec.Accepted());
    EXPECT_FALSE(comm::SendString(s.c, "password\r"));
}

TEST(TelnetSecurityE2E, HostEndingEncryptionUnderRequiredStopsSending) {
    SrpServer server("end");
    if (!server.skip.empty()) GTEST_SKIP() << server.skip;
    SecureSession s("127.0.0.1:" + std::to_string(server.port), 1, 2);
    s.dialogs.secrets.push_back("password123");
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    ASSERT_TRUE(s.WaitFor("clear now\r\n")) << s.transcript << s.c.traceText;
    EXPECT_TRUE(s.WaitFor("client ended\r\n")) << s.transcript << s.c.traceText;
    EXPECT_FALSE(comm::SendString(s.c, "typed in clear\r"));
    for (int i = 0; i < 20; ++i) s.Turn();
    EXPECT_EQ(s.transcript.find("got:"), std::string::npos) << s.transcript;
}

TEST(TelnetSecurityE2E, InetutilsTelnetdWithOptionalSecurityStillLogsIn) {
    for (const char* p : {"tcpserver", "/usr/sbin/telnetd"})
        if (FindProgram(p).empty()) GTEST_SKIP() << p << " is not installed (inetutils-telnetd, ucspi-tcp)";
    TempDir dir;
    WriteScript(dir.File("login.sh"), "echo LOGGED-IN; read line; echo \"line=$line\"; sleep 1\n");
    const int port = FreePort();
    Peer peer;
    peer.Start({"tcpserver", "-q", "-H", "-R", "127.0.0.1", std::to_string(port), "/usr/sbin/telnetd", "-h", "-E",
                dir.File("login.sh")},
               dir.File("telnetd.log"));
    ASSERT_TRUE(WaitForPort(port));
    SecureSession s("127.0.0.1:" + std::to_string(port), 1, 1);
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    ASSERT_TRUE(s.WaitFor("LOGGED-IN")) << s.transcript << s.c.traceText;
    EXPECT_FALSE(s.sec.Accepted());
    ASSERT_TRUE(comm::SendString(s.c, "hello\r"));
    EXPECT_TRUE(s.WaitFor("line=hello")) << s.transcript << s.c.traceText;
}

}  // namespace
}  // namespace qw::e2e
