// SSH as connection kind 7: the connection layer opens the TCP link, the SSH
// protocol layer logs in, and host bytes arrive through the receive ring.
#include <gtest/gtest.h>

#include "comm_session.h"
#include "ssh/ssh_connection.h"
#include "ssh_support.h"

using namespace qw;
using namespace qw::e2e;

namespace {

class SshConnection : public ::testing::Test {
protected:
    void SetUp() override {
        if (!IsRoot()) GTEST_SKIP() << "needs root (a throwaway login for sshd)";
        if (access("/usr/sbin/sshd", X_OK) != 0) GTEST_SKIP() << "needs openssh-server";
        ASSERT_TRUE(EnsureSshUser());
        ASSERT_TRUE(d.Start());
        s.c.settings.kind = comm::kKindSsh;
        s.c.settings.hostName = "127.0.0.1:" + std::to_string(d.port);
        s.c.settings.lineDropPolicy = comm::kDropStay;
        services.prompts = &prompts;
        services.hostKeyFile = ssh::HostKeyFileIn(config.path);
        services.acceptNewHostKey = true;
    }
    Sshd d;
    TempDir config;
    CommSession s;
    QueuePrompts prompts;
    ssh::SshServices services;
};

}  // namespace

TEST_F(SshConnection, LoginAndSessionThroughTheConnectionLayer) {
    s.c.settings.terminalType = "VT320";
    s.c.settings.termName = "";
    s.c.settings.loginUser = "${WHO}";
    s.c.settings.environment = "LANG=C;QW_SEEN=${WHO}";
    s.c.hooks.expandVariables = [](const std::string& text) {
        std::string out = text;
        for (size_t at; (at = out.find("${WHO}")) != std::string::npos;) out.replace(at, 6, kSshUser);
        return out;
    };
    s.c.columns = 91;
    s.c.rows = 29;
    prompts.passwords = {kSshPassword};
    ssh::RegisterSshProtocol(s.c, services);

    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText << d.Log();
    EXPECT_NE(s.c.traceText.find("[Using SSH protocol version 2]"), std::string::npos);
    EXPECT_NE(s.c.traceText.find("[Started a shell/command]"), std::string::npos);
    EXPECT_EQ(s.c.traceText.find(kSshPassword), std::string::npos);
    EXPECT_TRUE(std::ifstream(services.hostKeyFile).good());

    comm::SendString(s.c, "stty size; echo T=$TERM\r");
    ASSERT_TRUE(s.WaitFor("T=vt320\r\n")) << s.transcript;
    EXPECT_NE(s.transcript.find("29 91"), std::string::npos) << s.transcript;
    comm::NotifyWindowSize(s.c, 100, 31);
    size_t mark = s.transcript.size();
    comm::SendString(s.c, "stty size\r");
    ASSERT_TRUE(s.WaitFor("31 100", 10000, mark)) << s.transcript;
    // Output larger than the receive ring passes through whole.
    mark = s.transcript.size();
    comm::SendString(s.c, "seq 1 20000 | tail -n 1; seq 1 20000 | wc -c\r");
    ASSERT_TRUE(s.WaitFor("108894", 20000, mark)) << s.transcript.substr(mark);
    comm::SendString(s.c, "exit\r");
    EXPECT_TRUE(s.WaitClosed(10000));
}

// The host's line editing erases with what the Backspace key sends.
TEST_F(SshConnection, PseudoTerminalErasesWithTheBackspaceSetting) {
    s.c.settings.loginUser = kSshUser;
    ssh::RegisterSshProtocol(s.c, services);
    for (auto [backspace, erase] : {std::pair{8, "erase = ^H;"}, std::pair{127, "erase = ^?;"}}) {
        SCOPED_TRACE(backspace);
        s.c.settings.backspace = uint8_t(backspace);
        prompts.passwords = {kSshPassword};
        ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText << d.Log();
        size_t mark = s.transcript.size();
        // The line may be typed before the shell starts, and its echo then
        // lands amid the greeting: the mark it waits for is not in the line.
        comm::SendString(s.c, "stty -a; echo E''ND\r");
        ASSERT_TRUE(s.WaitFor("\nEND", 10000, mark)) << s.transcript.substr(mark);
        EXPECT_NE(s.transcript.find(erase, mark), std::string::npos) << s.transcript.substr(mark);
        comm::CloseConnection(s.c);
    }
}

TEST_F(SshConnection, RefusedLoginIsOpenResult31) {
    s.c.settings.loginUser = kSshUser;  // and no password to give: the login is cancelled
    ssh::RegisterSshProtocol(s.c, services);
    EXPECT_EQ(comm::OpenConnection(s.c, true), comm::kOpenSshLoginFailed);
    EXPECT_FALSE(comm::IsConnected(s.c));
    EXPECT_EQ(comm::ConnectErrorText(comm::kOpenSshLoginFailed), "SSH login failed");
    EXPECT_EQ(s.c.openFailure, "Authentication cancelled");  // and why
    EXPECT_NE(s.c.traceText.find("[Authentication cancelled]"), std::string::npos) << s.c.traceText;
}
