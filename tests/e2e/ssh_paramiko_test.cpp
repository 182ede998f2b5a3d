// The SSH client against awkward servers of the tests' own on paramiko: what
// it offers, what it says when a login fails, and a session that ends the
// moment it starts. First through the connection layer, then as the whole
// program runs it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "comm_session.h"
#include "ssh/ssh_connection.h"
#include "ssh_support.h"

using namespace qw;
using namespace qw::e2e;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The odd server of the fixtures in one mode, on its own port.
struct OddServer {
    TempDir dir;
    Peer peer;
    int port = 0;
    bool Start(const std::string& mode) {
        port = FreePort();
        std::string script = std::string(QW_SOURCE_DIR) + "/tests/e2e/fixtures/ssh2_odd_server.py";
        return peer.Start({"/usr/bin/python3", script, std::to_string(port), dir.path, mode}, dir.File("server.log")) &&
               WaitForPort(port);
    }
    std::string Log() { return ReadText(dir.File("server.log")); }
};

class SshParamiko : public ::testing::Test {
protected:
    void SetUp() override {
        if (Shell("/usr/bin/python3 -c 'import paramiko' >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "needs python3-paramiko";
    }
    OddServer server;
    TempDir config;  // the client's: its host-key store
};

// A connection of kind 7 whose status-line texts are kept; the host-key
// store lives in `configDir`.
struct KindSevenLink {
    CommSession s;
    std::vector<std::string> progress, announced;
    KindSevenLink(int port, const std::string& configDir) {
        s.c.settings.kind = comm::kKindSsh;
        s.c.settings.hostName = "127.0.0.1:" + std::to_string(port);
        s.c.settings.loginUser = "tester";
        s.c.settings.lineDropPolicy = comm::kDropStay;
        s.c.hooks.progress = [this](const std::string& t) { progress.push_back(t); };
        s.c.hooks.announce = [this](int, const std::string& t) {
            if (!t.empty()) announced.push_back(t);
        };
        ssh::SshServices services;
        services.hostKeyFile = ssh::HostKeyFileIn(configDir);
        services.acceptNewHostKey = true;  // never a changed key
        services.loginTimeoutMs = 20000;
        ssh::RegisterSshProtocol(s.c, services);
    }
    int Open() { return comm::OpenConnection(s.c, true); }
};

}  // namespace

TEST_F(SshParamiko, WhatTheClientOffers) {
    ASSERT_TRUE(server.Start("plain"));
    KindSevenLink link(server.port, config.path);
    ASSERT_EQ(link.Open(), comm::kOpened) << link.s.c.traceText << server.Log();
    ASSERT_TRUE(link.s.WaitFor("READY")) << link.s.transcript;
    EXPECT_EQ(ReadText(server.dir.File("ident.bin")).rfind("SSH-2.0-Quill\r\n", 0), 0u);
    // The name-lists as paramiko read them: no cipher or MAC "none", and the
    // weak algorithms of the old standard after every other one.
    const std::vector<std::string> weak = {"diffie-hellman-group1-sha1", "ssh-dss", "ssh-rsa", "3des-cbc",
                                           "blowfish-cbc", "hmac-md5"};
    auto isWeak = [&](const std::string& a) { return std::count(weak.begin(), weak.end(), a) > 0; };
    std::ifstream lists(server.dir.File("kexinit.txt"));
    std::string line;
    int n = 0;
    for (; n < 6 && std::getline(lists, line); ++n) {
        SCOPED_TRACE(line);
        auto names = ssh::SplitNameList(line);
        EXPECT_EQ(std::count(names.begin(), names.end(), "none"), 0);
        auto firstWeak = std::find_if(names.begin(), names.end(), isWeak);
        EXPECT_NE(firstWeak, names.end());
        EXPECT_TRUE(std::all_of(firstWeak, names.end(), isWeak));
    }
    EXPECT_EQ(n, 6);
    EXPECT_TRUE(link.announced.empty());  // nothing weak to speak of
}

TEST_F(SshParamiko, WeakAlgorithmsAreAnnouncedOnce) {
    ASSERT_TRUE(server.Start("weak"));
    KindSevenLink link(server.port, config.path);
    ASSERT_EQ(link.Open(), comm::kOpened) << link.s.c.traceText << server.Log();
    ASSERT_TRUE(link.s.WaitFor("READY")) << link.s.transcript;
    for (int i = 0; i < 10; ++i) link.s.Turn();
    const std::string notice = "Weak SSH algorithms in use: diffie-hellman-group1-sha1, ssh-dss, 3des-cbc, hmac-md5";
    EXPECT_EQ(link.announced, std::vector<std::string>{notice});
    EXPECT_NE(link.s.c.traceText.find("[" + notice + "]"), std::string::npos);
}

TEST_F(SshParamiko, AChangedHostKeyIsNamedOnTheStatusLineAndInTheTrace) {
    ASSERT_TRUE(server.Start("newkey"));
    {
        KindSevenLink first(server.port, config.path);
        ASSERT_EQ(first.Open(), comm::kOpened) << first.s.c.traceText << server.Log();
    }
    KindSevenLink second(server.port, config.path);
    EXPECT_EQ(second.Open(), comm::kOpenSshLoginFailed);
    const std::string& why = second.s.c.openFailure;
    EXPECT_EQ(why.rfind("Host key of 127.0.0.1 port " + std::to_string(server.port) +
                            " has changed: another machine may be answering for this host (was "
                            "256 SHA256:", 0), 0u) << why;
    EXPECT_NE(why.find(" (ECDSA), MD5:"), std::string::npos) << why;
    EXPECT_NE(why.find(", now 256 SHA256:"), std::string::npos) << why;
    ASSERT_FALSE(second.progress.empty());
    EXPECT_EQ(second.progress.back(), why);
    // A trace line keeps at most 255 characters.
    EXPECT_NE(second.s.c.traceText.find(("[" + why + "]").substr(0, 255)), std::string::npos) << second.s.c.traceText;
}

TEST_F(SshParamiko, OutputJustBeforeTheCloseIsShown) {
    ASSERT_TRUE(server.Start("burst"));
    KindSevenLink link(server.port, config.path);
    ASSERT_EQ(link.Open(), comm::kOpened) << link.s.c.traceText << server.Log();
    EXPECT_TRUE(link.s.WaitFor("LAST-WORDS\r\n")) << link.s.transcript << link.s.c.traceText;
    EXPECT_TRUE(link.s.WaitClosed());
    EXPECT_NE(link.s.c.traceText.find("[All channels closed. Disconnecting]"), std::string::npos);
    EXPECT_EQ(link.s.c.openFailure, "");
}

namespace {

std::string Target(const OddServer& s) { return "NONE SSH://tester@127.0.0.1 " + std::to_string(s.port); }

}  // namespace

TEST_F(SshParamiko, TheProgramSaysWhyTheLoginFailed) {
    ASSERT_TRUE(server.Start("newkey"));
    ProgramRun first = RunProgram(config, "--accept-new-host-key --exit-on=READY --exit-after=30 " + Target(server));
    ASSERT_EQ(first.status, 0) << first.output;
    ProgramRun second = RunProgram(config, "--exit-after=30 " + Target(server));
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.output.find("QuillWin: SSH login failed: Host key of 127.0.0.1 port " +
                                 std::to_string(server.port) +
                                 " has changed: another machine may be answering for this host"),
              std::string::npos) << second.output;
}

TEST_F(SshParamiko, TheProgramShowsASessionThatEndedAtOnce) {
    ASSERT_TRUE(server.Start("burst"));
    ProgramRun r = RunProgram(config, "--accept-new-host-key --exit-on=LAST-WORDS --exit-after=30 --dump-screen=" +
                                   config.File("screen.txt") + " " + Target(server));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("SSH login failed"), std::string::npos) << r.output;
    EXPECT_NE(ReadText(config.File("screen.txt")).find("LAST-WORDS"), std::string::npos) << r.output;
}

// A server that identifies itself and then says nothing: the run ends at
// its own limit, long before the login's own deadline of a minute.
TEST_F(SshParamiko, TheRunsLimitHoldsDuringTheLogin) {
    ASSERT_TRUE(server.Start("stall"));
    ProgramRun r = RunProgram(config, "--accept-new-host-key --exit-after=2 " + Target(server));
    EXPECT_LT(r.seconds, 30) << r.output;
    EXPECT_NE(r.output.find("SSH login failed: SSH connection cancelled"), std::string::npos) << r.output;
}
